#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tesmora {

// The window's command line taken apart before the toolkit sees it: the
// files named, as the bytes given (decoded to text, a name that is not
// UTF-8 would no longer find its file), and everything else for the
// toolkit, which takes its own options (-platform, -style …) out of it.
struct WindowArguments {
    std::vector<std::string> files;
    // argv[0], then the options and their values, then a null pointer.
    std::vector<char*> toolkit;
    int toolkitCount = 0;
};

WindowArguments windowArguments(int argc, char* argv[]);

// Runs what the command line asks for that needs no window (--help,
// --version, --export OUT IN, --recover-list, --recover N OUT), with no
// display, printing errors to standard error; refuses, with a usage error,
// a command line that names more than one file for the window. Returns the
// exit status then, or nothing when the editor's window is to open.
std::optional<int> runWithoutWindow(int argc, char* argv[]);

// Reports an argument that neither the editor nor the toolkit took and
// gives the exit status of a usage error.
int reportUnknownArgument(const char* argument);

} // namespace tesmora
