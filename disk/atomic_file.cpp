#include "disk/atomic_file.h"

#include "disk/folder_sync.h"
#include "disk/regular_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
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

// The new file's permissions are those it is created with: what the umask
// (or the folder's default ACL) leaves of 0666 for a new file, as the kernel
// applies it, so the process-wide umask is never touched. One that replaces
// a file starts private, so nobody can open it for reading before it takes
// the old file's permissions.
mode_t creationMode(const Target& target) { return target.old ? 0600 : 0666; }

// The owner goes first: changing it may clear bits that fchmod then sets.
bool takeOldPermissions(int fd, const Target& target)
{
    return !target.old || (keepOwner(fd, *target.old) && ::fchmod(fd, target.old->st_mode & 07777) == 0);
}

// A name in the folder nobody is likely to have taken.
bool temporaryName(const std::string& folder, std::string& name)
{
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLetters];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return false;
    name = folder;
    name += kTemporaryPrefix;
    for (const unsigned char r : random)
        name += kLetters[r % kLetters.size()];
    return true;
}

// The rename lives in the folder: until the folder is synced, a power cut
// may bring the old file back. A folder that may be written but not read
// cannot be opened for this and is left to the file system.
bool syncFolderOf(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool ok = syncFolder(fd);
    ::close(fd);
    return ok;
}

enum class Saved { Yes, No, NotLinked };

// The new bytes go into a file without a name, which a kill leaves nothing
// of. Only once they are whole and on disk does the file get a name, and at
// once the target's. A name cannot be linked over another, so it first gets
// a temporary one: between that link and the rename there is nothing but
// the two calls, and a kill in between leaves the whole new file under the
// temporary name beside the untouched old one. NotLinked, leaving nothing,
// when the file system would not give the file a name, which the named
// temporary may still do.
Saved saveUnnamed(int fd, const Target& target, const std::string& folder, std::span<const std::uint8_t> bytes)
{
    if (!takeOldPermissions(fd, target) || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        ::close(fd);
        return Saved::No;
    }
    // Linking the descriptor's entry in /proc needs no privilege, unlike
    // AT_EMPTY_PATH.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    std::string temp;
    int linked = -1;
    for (int attempt = 0; attempt < kNameAttempts && linked != 0; ++attempt) {
        if (!temporaryName(folder, temp)) {
            ::close(fd);
            return Saved::No;
        }
        linked = ::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST) {
            ::close(fd);
            return Saved::NotLinked;
        }
    }
    if (linked != 0) {
        ::close(fd);
        return Saved::No;
    }
    const bool renamed = ::rename(temp.c_str(), target.path.c_str()) == 0;
    if (!renamed)
        ::unlink(temp.c_str());
    // Closing after the rename keeps the moment between link and rename
    // short; the bytes were synced before either.
    const bool closed = ::close(fd) == 0;
    return renamed && closed ? Saved::Yes : Saved::No;
}

// Creates the temporary file in the folder under a name nobody has taken,
// opened for writing; gives -1 when that fails.
int createTemporary(const std::string& folder, const Target& target, std::string& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (!temporaryName(folder, name))
            return -1;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, creationMode(target));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Where the file system cannot make a file without a name, the bytes go into
// a named temporary beside the target, which a kill before the rename leaves
// behind.
bool saveNamed(const Target& target, const std::string& folder, std::span<const std::uint8_t> bytes)
{
    std::string temp;
    const int fd = createTemporary(folder, target, temp);
    if (fd < 0)
        return false;
    bool ok = takeOldPermissions(fd, target) && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::optional<Target> target = replaceableTarget(path);
    if (!target)
        return false;
    const std::string folder = folderOf(target->path);

    // Whatever keeps the file system from making a file without a name (no
    // O_TMPFILE on it, or an older kernel), the named temporary is tried:
    // where that fails too, it fails for the same reason.
    Saved saved = Saved::NotLinked;
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode(*target));
    if (fd >= 0)
        saved = saveUnnamed(fd, *target, folder, bytes);
    if (saved == Saved::NotLinked)
        saved = saveNamed(*target, folder, bytes) ? Saved::Yes : Saved::No;
    return saved == Saved::Yes && syncFolderOf(folder);
}

} // namespace tesmora
