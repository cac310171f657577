#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tesmora {

// Where the BMP reader gets a file's bytes: all of them in memory, or a file
// read a window at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The number of bytes the data is known to hold. A file that shrinks
    // while it is read holds fewer, which a short read() reveals.
    virtual std::uint64_t size() const = 0;

    // Up to count bytes from offset. Fewer come back only where the data
    // ends, none at or past its end. The bytes stay valid until the next
    // call.
    virtual std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count) = 0;
};

// Bytes already in memory, handed out without copying.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> data) : m_data(data) { }

    std::uint64_t size() const override { return m_data.size(); }

    std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count) override
    {
        if (offset >= m_data.size())
            return {};
        const auto at = static_cast<std::size_t>(offset);
        return m_data.subspan(at, std::min(count, m_data.size() - at));
    }

private:
    std::span<const std::uint8_t> m_data;
};

// Exactly count bytes from offset, copied; nothing when the data ends
// before them.
inline std::optional<std::vector<std::uint8_t>> readExactly(ByteSource& source, std::uint64_t offset, std::size_t count)
{
    const std::span<const std::uint8_t> bytes = source.read(offset, count);
    if (bytes.size() != count)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace tesmora
