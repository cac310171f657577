#pragma once

// Where the fields of a BMP's headers lie. ICO and CUR images carry the
// same info header, so their reader and writer use this too.

#include "core/byte_order.h"

#include <cstddef>
#include <cstdint>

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
    static constexpr std::size_t kColoursImportant = 36;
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

// A 40-byte info header for an uncompressed picture without a palette,
// written over the 40 bytes at `at`. An icon's height counts its colour
// bitmap and its mask, so it is twice the picture's.
struct PlainInfoHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t pixelsPerMetre = 0;
};

constexpr void putInfoHeader(std::uint8_t* at, const PlainInfoHeader& h) noexcept
{
    putLe32(at + InfoHeader::kHeaderSize, InfoHeader::kSize);
    putLe32(at + InfoHeader::kWidth, h.width);
    putLe32(at + InfoHeader::kHeight, h.height);
    putLe16(at + InfoHeader::kPlanes, 1);
    putLe16(at + InfoHeader::kBitsPerPixel, h.bitsPerPixel);
    putLe32(at + InfoHeader::kCompression, kBiRgb);
    putLe32(at + InfoHeader::kImageSize, h.imageSize);
    putLe32(at + InfoHeader::kXPixelsPerMetre, h.pixelsPerMetre);
    putLe32(at + InfoHeader::kYPixelsPerMetre, h.pixelsPerMetre);
    putLe32(at + InfoHeader::kColoursUsed, 0);
    putLe32(at + InfoHeader::kColoursImportant, 0);
}

} // namespace tesmora::bmp
