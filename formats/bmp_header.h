#pragma once

// The headers of a BMP file, read and checked before any pixel: what they
// say, which the reader's decoders share.

#include "core/byte_source.h"
#include "formats/bmp.h"
#include "formats/dib_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tesmora::bmp {

enum class Compression { None, Rle8, Rle4, Bitfields, Jpeg, Png, Huffman1D, Rle24 };

struct Header {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    Compression compression = Compression::None;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    std::array<Colour, 256> palette{}; // padded with black
    std::uint64_t pixelOffset = 0;
    std::uint64_t payloadSize = 0; // bytes from pixelOffset the decoders may read
    // Which primary (0 red, 1 green, 2 blue) each stored channel carries.
    std::array<int, 3> primaryOf{0, 1, 2};
};

// Reads and checks the headers: the file header, the info header of
// whichever version, the compression and bit depth, the bit masks, where
// the pixel data lies, the channels of an embedded colour profile and the
// palette.
Result parseHeader(ByteSource& source, Header& h);

constexpr Colour fromBgr(std::uint8_t b, std::uint8_t g, std::uint8_t r) noexcept { return rgb(r, g, b); }

inline bool fits(std::span<const std::uint8_t> d, std::size_t at, std::size_t count)
{
    return at <= d.size() && count <= d.size() - at;
}

} // namespace tesmora::bmp
