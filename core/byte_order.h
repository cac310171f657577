#pragma once

// Multi-byte fields as files store them: BMP, ICO, CUR and the journal
// little end first, PNG and JPEG big end first. Callers check the range;
// the span and string forms also assert it in checked builds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tesmora {

constexpr std::uint16_t le16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(unsigned{p[0]} | (unsigned{p[1]} << 8));
}

constexpr std::uint32_t le32(const std::uint8_t* p) noexcept
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

constexpr std::uint64_t le64(const std::uint8_t* p) noexcept
{
    return std::uint64_t{le32(p)} | (std::uint64_t{le32(p + 4)} << 32);
}

constexpr std::uint16_t be16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>((unsigned{p[0]} << 8) | unsigned{p[1]});
}

constexpr std::uint32_t be32(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

constexpr std::uint16_t le16(std::span<const std::uint8_t> d, std::size_t at) { return le16(d.subspan(at, 2).data()); }
constexpr std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) { return le32(d.subspan(at, 4).data()); }
constexpr std::uint64_t le64(std::span<const std::uint8_t> d, std::size_t at) { return le64(d.subspan(at, 8).data()); }
constexpr std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) { return be16(d.subspan(at, 2).data()); }
constexpr std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) { return be32(d.subspan(at, 4).data()); }

// Text holding bytes, as the journal keeps them, seen as bytes.
inline std::span<const std::uint8_t> bytesOf(std::string_view s) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::uint16_t le16(std::string_view d, std::size_t at) { return le16(bytesOf(d), at); }
inline std::uint32_t le32(std::string_view d, std::size_t at) { return le32(bytesOf(d), at); }
inline std::uint64_t le64(std::string_view d, std::size_t at) { return le64(bytesOf(d), at); }

// The bytes at at that follow their length, 2 bytes little end first;
// at moves past them. Nothing when the length or the bytes run past the end.
inline std::optional<std::string_view> le16Prefixed(std::string_view d, std::size_t& at)
{
    if (at > d.size() || d.size() - at < 2)
        return std::nullopt;
    const std::size_t length = le16(d, at);
    if (d.size() - at - 2 < length)
        return std::nullopt;
    const std::string_view bytes = d.substr(at + 2, length);
    at += 2 + length;
    return bytes;
}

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

constexpr void putLe64(std::uint8_t* p, std::uint64_t v) noexcept
{
    for (std::size_t i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr void putBe32(std::uint8_t* p, std::uint32_t v) noexcept
{
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The append forms grow any container of bytes: a std::vector of
// std::uint8_t for the formats, a std::string for the journal.
namespace byte_order_detail {

template <std::size_t Width, typename Bytes> void appendLittle(Bytes& out, std::uint64_t v)
{
    for (std::size_t i = 0; i < Width; ++i)
        out.push_back(static_cast<typename Bytes::value_type>(static_cast<std::uint8_t>(v >> (8 * i))));
}

} // namespace byte_order_detail

template <typename Bytes> void appendLe16(Bytes& out, std::uint16_t v) { byte_order_detail::appendLittle<2>(out, v); }
template <typename Bytes> void appendLe32(Bytes& out, std::uint32_t v) { byte_order_detail::appendLittle<4>(out, v); }
template <typename Bytes> void appendLe64(Bytes& out, std::uint64_t v) { byte_order_detail::appendLittle<8>(out, v); }

template <typename Bytes> void appendBe32(Bytes& out, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<typename Bytes::value_type>(static_cast<std::uint8_t>(v >> (24 - 8 * i))));
}

// Appends bytes after their length, 2 bytes little end first; the caller
// keeps the length below 65536.
template <typename Bytes> void appendLe16Prefixed(Bytes& out, std::string_view bytes)
{
    appendLe16(out, static_cast<std::uint16_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace tesmora
