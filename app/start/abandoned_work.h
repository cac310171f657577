#pragma once

#include "core/qt/dialogs.h"
#include "recovery/journal_folder.h"

namespace tesmora {

class TForm1;

// Before the window takes input: offers the work of every run that ended
// without closing its window, newest first. 復元 brings it back into form,
// unless form already shows a file named on the command line or restored
// work, in which case it opens in a window of its own; 破棄 removes the
// journal; 後で keeps it for the next start. Journals whose last step was
// saved hold nothing the files do not, and go quietly. A journal damaged
// before its first whole step is set aside and said once, with its path.
void offerAbandonedWork(const recovery::JournalFolder& folder, TForm1& form, bool formHoldsAFile, Dialogs& dialogs);

// SIGTERM, SIGHUP and SIGINT end the program at once, each window's
// journal complete, so the next start offers the unsaved work.
void endWindowsOnSignals();

} // namespace tesmora
