#include "disk/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tesmora {

int openRegularFile(int folderFd, const std::string& name, Access access, struct stat& status)
{
    struct stat before{};
    if (::fstatat(folderFd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (!S_ISREG(before.st_mode)) {
        errno = S_ISLNK(before.st_mode) ? ELOOP : EINVAL;
        return -1;
    }
    // O_NONBLOCK makes the open fail at once, instead of waiting for the
    // other end, should a FIFO take the file's place meanwhile.
    const int flags = (access == Access::Write ? O_WRONLY : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::openat(folderFd, name.c_str(), flags);
    if (fd < 0) {
        // Gone between the two looks: the name is taken for a file no more.
        if (errno == ENOENT)
            errno = EINVAL;
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_ino != before.st_ino ||
        status.st_dev != before.st_dev) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace tesmora
