#pragma once

namespace tesmora {

// Syncs the folder open as folderFd, so the names just made, renamed or
// removed in it survive a power cut. Until then a new file may vanish and a
// renamed one come back as it was. Some file systems cannot sync a folder
// and say EINVAL; there is nothing more to do then, which counts as done.
// False, with errno, when the sync failed.
bool syncFolder(int folderFd);

} // namespace tesmora
