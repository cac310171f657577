#include "disk/file_source.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora {

std::unique_ptr<FileSource> FileSource::open(const std::string& path)
{
    // A FIFO would block open() until someone writes to it, so the file is
    // opened without waiting and its descriptor checked: checking the name
    // first would leave a gap for the name to change in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || fcntl(fd, F_SETFL, O_RDONLY) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(fd, static_cast<std::uint64_t>(info.st_size)));
}

FileSource::FileSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) { }

FileSource::~FileSource() { ::close(m_fd); }

std::span<const std::uint8_t> FileSource::read(std::uint64_t offset, std::size_t count)
{
    if (offset >= m_size)
        return {};
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset));
    if (offset >= m_windowStart && offset - m_windowStart + count <= m_window.size())
        return std::span(m_window).subspan(static_cast<std::size_t>(offset - m_windowStart), count);

    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kWindow), m_size - offset));
    m_window.resize(wanted);
    m_windowStart = offset;
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(m_fd, m_window.data() + got, wanted - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    m_window.resize(got);
    // The file ends where a read comes up short, whether it shrank or
    // could not be read further.
    if (got < wanted)
        m_size = offset + got;
    return std::span(m_window).first(std::min(count, got));
}

} // namespace tesmora
