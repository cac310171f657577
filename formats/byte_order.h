/*
 * Builds and splits integers with shifts on single bytes, so results depend on neither the host's
 * byte order nor the pointer's alignment. The pointer forms do the work; the span readers and the
 * vector appenders only locate the field and delegate to them.
 */
#pragma once

// Multi-byte fields as the formats store them: BMP, ICO and CUR little
// end first, PNG and JPEG big end first. Callers check the range; the
// span forms also assert it in checked builds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesmora {

constexpr std::uint16_t le16(const std::uint8_t* p) noexcept
{
    // Bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(unsigned{p[0]} | (unsigned{p[1]} << 8));
}

constexpr std::uint32_t le32(const std::uint8_t* p) noexcept
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

constexpr std::uint16_t be16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>((unsigned{p[0]} << 8) | unsigned{p[1]});
}

constexpr std::uint32_t be32(const std::uint8_t* p) noexcept
{
    // Each byte is widened before shifting; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// subspan needs at + 2 to lie within the data, and at + 4 in the 32-bit forms.
constexpr std::uint16_t le16(std::span<const std::uint8_t> d, std::size_t at) { return le16(d.subspan(at, 2).data()); }
constexpr std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) { return le32(d.subspan(at, 4).data()); }
constexpr std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) { return be16(d.subspan(at, 2).data()); }
constexpr std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) { return be32(d.subspan(at, 4).data()); }

constexpr void putLe16(std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void putLe32(std::uint8_t* p, std::uint32_t v) noexcept
{
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr void putBe32(std::uint8_t* p, std::uint32_t v) noexcept
{
    // The shifts run 24, 16, 8, 0, putting the highest byte first.
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    // Growing may move the storage, so the write position is taken from data() only after the
    // resize.
    out.resize(out.size() + 2);
    putLe16(out.data() + out.size() - 2, v);
}

inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    putLe32(out.data() + out.size() - 4, v);
}

inline void appendBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    putBe32(out.data() + out.size() - 4, v);
}

} // namespace tesmora
