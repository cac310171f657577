#pragma once

#include "core/qt/dialogs.h"
#include "recovery/journal_folder.h"

#include <optional>
#include <string>

namespace tesmora {

class TForm1;

// The start as the user sees it. The recovery question comes first, before
// any window takes input; then the window shows; then the file named on the
// command line opens, so an error about it comes over the window as every
// other error does, never alone on the screen. The path is the command
// line's bytes, unchanged.
void startUp(
    TForm1& form, const recovery::JournalFolder* folder, const std::optional<std::string>& file, Dialogs& startDialogs);

} // namespace tesmora
