#pragma once

#include "core/byte_source.h"

#include <memory>
#include <string>
#include <vector>

namespace tesmora {

// A regular file read with read(2) through a window of bounded size, so a
// file of any size costs only the window, and a file that shrinks while it
// is read ends early instead of faulting as a mapping would.
class FileSource final : public ByteSource {
public:
    // Opens path if it is a regular file; null when it cannot be opened or
    // is anything else (a FIFO, a device, a socket, a directory). Opening
    // never waits for a FIFO's writer.
    static std::unique_ptr<FileSource> open(const std::string& path);

    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return m_size; }
    std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count) override;

    // Bytes read ahead of a request, so reading a file a little at a time
    // costs few system calls.
    static constexpr std::size_t kWindow = 256 * 1024;

private:
    FileSource(int fd, std::uint64_t size);

    int m_fd;
    std::uint64_t m_size;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
};

} // namespace tesmora
