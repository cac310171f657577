#pragma once

#include <optional>

namespace tesmora {

// Runs what the command line asks for that needs no window (--help,
// --version, --export OUT IN), with no display, printing errors to
// standard error. Returns the exit status then, or nothing when the
// editor's window is to open.
std::optional<int> runWithoutWindow(int argc, char* argv[]);

} // namespace tesmora
