/*
 * Reduces fsync's outcome on a folder descriptor to success or failure.
 */
#include "disk/folder_sync.h"

#include <cerrno>

#include <unistd.h>

namespace tesmora {

bool syncFolder(int folderFd) { return ::fsync(folderFd) == 0 || errno == EINVAL; }

} // namespace tesmora
