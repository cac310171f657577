#include "formats/bmp.h"

#include "formats/bmp_header.h"

#include <algorithm>

namespace tesmora::bmp {

namespace {

void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    putU16(out, at, v & 0xFFFFu);
    putU16(out, at + 2, v >> 16);
}

} // namespace

std::vector<std::uint8_t> encode(const Surface& surface)
{
    const std::size_t width = static_cast<std::size_t>(std::max(surface.width(), 0));
    const std::size_t height = static_cast<std::size_t>(std::max(surface.height(), 0));
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    const std::size_t imageSize = rowBytes * height;
    constexpr std::size_t info = FileHeader::kSize;
    constexpr std::size_t headers = info + InfoHeader::kSize;
    constexpr std::uint32_t pixelsPerMetre = 2835; // 72 dots per inch

    std::vector<std::uint8_t> out(headers + imageSize, 0);
    out[FileHeader::kSignature] = 'B';
    out[FileHeader::kSignature + 1] = 'M';
    putU32(out, FileHeader::kFileSize, static_cast<std::uint32_t>(out.size()));
    putU32(out, FileHeader::kPixelOffset, headers);
    putU32(out, info + InfoHeader::kHeaderSize, InfoHeader::kSize);
    putU32(out, info + InfoHeader::kWidth, static_cast<std::uint32_t>(width));
    // Positive: the bottom row comes first.
    putU32(out, info + InfoHeader::kHeight, static_cast<std::uint32_t>(height));
    putU16(out, info + InfoHeader::kPlanes, 1);
    putU16(out, info + InfoHeader::kBitsPerPixel, 24);
    putU32(out, info + InfoHeader::kCompression, kBiRgb);
    putU32(out, info + InfoHeader::kImageSize, static_cast<std::uint32_t>(imageSize));
    putU32(out, info + InfoHeader::kXPixelsPerMetre, pixelsPerMetre);
    putU32(out, info + InfoHeader::kYPixelsPerMetre, pixelsPerMetre);

    for (std::size_t y = 0; y < height; ++y) {
        const Colour* src = surface.row(static_cast<int>(y));
        std::uint8_t* dst = out.data() + headers + (height - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            dst[3 * x] = blueOf(src[x]);
            dst[3 * x + 1] = greenOf(src[x]);
            dst[3 * x + 2] = redOf(src[x]);
        }
    }
    return out;
}

} // namespace tesmora::bmp
