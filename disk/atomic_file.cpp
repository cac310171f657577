#include "disk/atomic_file.h"

#include "disk/folder_sync.h"
#include "disk/regular_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora {

namespace {

// The kernel gives up with ELOOP after as many links in a row.
constexpr int kMaxLinks = 40;

// The temporary file's name is short and fixed apart from its six random
// letters, so it fits beside a target whose name is as long as the file
// system allows.
constexpr std::string_view kTemporaryPrefix = ".tesmora-";
constexpr std::size_t kRandomLetters = 6;
// Names taken by other files are passed over this many times at most.
constexpr int kNameAttempts = 100;

// The file about to be replaced, and its status when there is one.
struct Target {
    std::string path;
    std::optional<struct stat> old;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder part of a path with its final "/"; empty for a bare name.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows links as opening the path would, and on through a dangling one,
// whose target is then the file to create. A loop gives nothing.
std::optional<std::string> followLinks(std::string path)
{
    for (int followed = 0;; ++followed) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (followed == kMaxLinks) {
            errno = ELOOP;
            return std::nullopt;
        }
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof to)
            return std::nullopt;
        const std::string link(to, static_cast<std::size_t>(n));
        // A relative link is read from the folder that holds it.
        path = link.starts_with('/') ? link : folderOf(path) + link;
    }
}

// Renaming over a file needs only the folder's permission, so the old file
// is first opened for writing, without changing it: a read-only file, another
// user's file or an immutable one is then as safe from Save as from a direct
// write. Only a plain file is replaced: opening anything else may wait or
// act. Gives nothing when the file must not be replaced.
std::optional<Target> replaceableTarget(const std::string& path)
{
    std::optional<std::string> followed = followLinks(path);
    if (!followed)
        return std::nullopt;
    Target target{std::move(*followed), std::nullopt};
    struct stat st{};
    const int fd = openRegularFile(AT_FDCWD, target.path, Access::Write, st);
    if (fd < 0) {
        if (errno == ENOENT)
            return target;
        return std::nullopt;
    }
    ::close(fd);
    target.old = st;
    return target;
}

// Root gives the new file the old one's owner and group. Anyone else cannot
// give a file away, but keeps the group where they belong to it.
bool keepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    if (errno != EPERM)
        return false;
    return ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 || errno == EPERM;
}

// Creates the temporary file in the folder under a name nobody has taken,
// opened for writing; gives -1 when that fails. A new file is created as
// any other program creates one, so the kernel applies the umask (or the
// folder's default ACL) and the process-wide umask is never touched. One
// that replaces a file starts private, so nobody can open it for reading
// before it takes the old file's permissions.
int createTemporary(const std::string& folder, bool replacing, std::string& name)
{
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        unsigned char random[kRandomLetters];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        name = folder;
        name += kTemporaryPrefix;
        for (const unsigned char r : random)
            name += kLetters[r % kLetters.size()];
        const int fd = ::open(
            name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The rename lives in the folder: until the folder is synced, a power cut
// may bring the old file back. A folder that may be written but not read
// cannot be opened for this and is left to the file system.
bool syncFolderOf(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool ok = tesmora::syncFolder(fd);
    ::close(fd);
    return ok;
}

} // namespace

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::optional<Target> target = replaceableTarget(path);
    if (!target)
        return false;

    std::string temp;
    const int fd = createTemporary(folderOf(target->path), target->old.has_value(), temp);
    if (fd < 0)
        return false;

    // The owner goes first: changing it may clear bits that fchmod then sets.
    bool ok = (!target->old || (keepOwner(fd, *target->old) && ::fchmod(fd, target->old->st_mode & 07777) == 0)) &&
        writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target->path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return syncFolderOf(folderOf(target->path));
}

} // namespace tesmora
