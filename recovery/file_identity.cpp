#include "recovery/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tesmora::recovery {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037u;
constexpr std::uint64_t kFnvPrime = 1099511628211u;

std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) noexcept
{
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

std::optional<FileIdentity> statIdentity(const std::string& path)
{
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::int64_t>(st.st_size);
    identity.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return identity;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const noexcept { return m_fd; }

private:
    int m_fd;
};

// The digest of the regular file at path, read to its end but never beyond
// limit bytes; nothing when it is no regular file, cannot be read or is
// longer than limit.
std::optional<std::uint64_t> digestOfFile(const std::string& path, std::int64_t limit)
{
    // Not blocking: a FIFO put where the file was must not hang the caller.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st{};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return std::nullopt;
    std::uint64_t hash = kFnvOffset;
    std::int64_t total = 0;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return hash;
        total += got;
        // A file that grows while it is read may grow without end.
        if (total > limit)
            return std::nullopt;
        hash = fnv1a(hash, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

} // namespace

std::uint64_t contentDigest(std::string_view bytes) noexcept { return fnv1a(kFnvOffset, bytes); }

std::optional<FileIdentity> currentIdentity(const std::string& path)
{
    std::optional<FileIdentity> identity = statIdentity(path);
    if (identity)
        identity->contentDigest = digestOfFile(path, kMaxDigestedBytes);
    return identity;
}

bool isSameFile(const FileIdentity& recorded, const std::string& path)
{
    const std::optional<FileIdentity> now = statIdentity(path);
    if (!now || now->device != recorded.device || now->inode != recorded.inode || now->size != recorded.size ||
        now->mtimeNs != recorded.mtimeNs)
        return false;
    // A journal from before digests were kept: the times are all there is.
    if (!recorded.contentDigest)
        return true;
    return digestOfFile(path, kMaxDigestedBytes) == recorded.contentDigest;
}

} // namespace tesmora::recovery
