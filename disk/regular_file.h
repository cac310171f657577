#pragma once

#include <string>

#include <sys/stat.h>

namespace tesmora {

enum class Access { Read, Write };

// Opens the regular file name in the folder open as folderFd (AT_FDCWD for
// the current folder, or name absolute) without following a last link and
// without waiting. Anything else at name (a link, a FIFO, a device, a
// socket, a folder) is refused before it is opened, since opening a device
// or a FIFO may act or wait; the descriptor is checked again after, so a
// file put in its place meanwhile is refused too. status receives the open
// file's status. Gives the descriptor, or -1 with errno, which is ENOENT
// only when nothing is at name.
int openRegularFile(int folderFd, const std::string& name, Access access, struct stat& status);

} // namespace tesmora
