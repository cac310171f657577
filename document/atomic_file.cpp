/*
 * Replaces a file through a temporary one: links are resolved first, then a temporary beside the
 * real target gets its mode and bytes, is synced and closed, and is renamed over the target last.
 * A failure at any of those later steps removes the temporary.
 */
#include "document/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tesmora {

namespace {

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part: of 10 bytes with 4 taken, the last 6 go round again.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// A link is followed, so saving through it replaces the file it points at
// and the link stays a link.
std::string resolvedTarget(const std::string& path)
{
    char real[PATH_MAX];
    struct stat st { };
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real))
        return real;
    return path;
}

mode_t modeForNewFile(const std::string& target)
{
    struct stat st { };
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::string target = resolvedTarget(path);
    struct stat st { };
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;

    // Kept in the target's own folder, since rename cannot cross file systems.
    std::string temp = target + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    temp.assign(name.data());

    bool ok = ::fchmod(fd, modeForNewFile(target)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close() stands first so that it runs even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace tesmora
