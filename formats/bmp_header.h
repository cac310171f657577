#pragma once

// The headers of a BMP file, read and checked before any pixel: the reader's
// decoders and writer share their layout and what they say.

#include "formats/bmp.h"
#include "formats/byte_source.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tesmora::bmp {

// The file header, at the start of the file.
struct FileHeader {
    static constexpr std::size_t kSignature = 0; // "BM"
    static constexpr std::size_t kFileSize = 2;
    static constexpr std::size_t kPixelOffset = 10;
    static constexpr std::size_t kSize = 14;
};

// OS/2 1.x's header, with 16-bit sides. Its fields, like those of the
// longer headers below, are counted from the start of the info header,
// which follows the file header.
struct CoreHeader {
    static constexpr std::uint32_t kSize = 12;
    static constexpr std::size_t kWidth = 4;
    static constexpr std::size_t kHeight = 6;
    static constexpr std::size_t kPlanes = 8;
    static constexpr std::size_t kBitsPerPixel = 10;
};

// Windows' BITMAPINFOHEADER and its longer versions, and OS/2 2.x's header,
// which shares their leading fields.
struct InfoHeader {
    static constexpr std::uint32_t kSize = 40;
    static constexpr std::uint32_t kV2Size = 52; // with the three masks inside
    static constexpr std::uint32_t kV3Size = 56; // and an alpha mask
    static constexpr std::uint32_t kV4Size = 108;
    static constexpr std::uint32_t kV5Size = 124;

    static constexpr std::size_t kHeaderSize = 0;
    static constexpr std::size_t kWidth = 4;
    static constexpr std::size_t kHeight = 8; // negative for a top-down picture
    static constexpr std::size_t kPlanes = 12;
    static constexpr std::size_t kBitsPerPixel = 14;
    static constexpr std::size_t kCompression = 16;
    static constexpr std::size_t kImageSize = 20;
    static constexpr std::size_t kXPixelsPerMetre = 24;
    static constexpr std::size_t kYPixelsPerMetre = 28;
    static constexpr std::size_t kColoursUsed = 32;
    // Red, green and blue, inside a V2 or later header, or straight after a
    // 40-byte one: at the same place either way.
    static constexpr std::size_t kMasks = 40;
    static constexpr std::size_t kColourSpace = 56; // V4 and V5
    static constexpr std::size_t kProfileOffset = 112; // V5, from the start of the info header
    static constexpr std::size_t kProfileSize = 116; // V5
};

// The compression field's values in Windows' numbering.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3; // OS/2: Huffman 1D
constexpr std::uint32_t kBiJpeg = 4; // OS/2: RLE24
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;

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
