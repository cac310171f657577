/*
 * Lays a surface out in memory as an uncompressed 24-bit BMP: both headers, then the rows from the
 * bottom up. The sizes are worked out first, so the buffer is allocated once and each part is
 * written at its own offset.
 */
#include "formats/bmp.h"

#include "core/byte_order.h"
#include "formats/dib_layout.h"

#include <algorithm>

namespace tesmora::bmp {

std::vector<std::uint8_t> encode(const Surface& surface)
{
    const std::size_t width = static_cast<std::size_t>(std::max(surface.width(), 0));
    const std::size_t height = static_cast<std::size_t>(std::max(surface.height(), 0));
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored as 16.
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    const std::size_t imageSize = rowBytes * height;
    constexpr std::size_t info = FileHeader::kSize;
    constexpr std::size_t headers = info + InfoHeader::kSize;
    constexpr std::uint32_t pixelsPerMetre = 2835; // 72 dots per inch

    // Zero filling supplies the row padding. A negative side counts as 0, which leaves the headers
    // alone.
    std::vector<std::uint8_t> out(headers + imageSize, 0);
    out[FileHeader::kSignature] = 'B';
    out[FileHeader::kSignature + 1] = 'M';
    putLe32(out.data() + FileHeader::kFileSize, static_cast<std::uint32_t>(out.size()));
    putLe32(out.data() + FileHeader::kPixelOffset, headers);
    // Positive height: the bottom row comes first.
    putInfoHeader(out.data() + info,
        {.width = static_cast<std::uint32_t>(width),
            .height = static_cast<std::uint32_t>(height),
            .bitsPerPixel = 24,
            .imageSize = static_cast<std::uint32_t>(imageSize),
            .pixelsPerMetre = pixelsPerMetre});

    for (std::size_t y = 0; y < height; ++y) {
        const Colour* src = surface.row(static_cast<int>(y));
        // With height 3, y = 0 lands in slot 2 and y = 2 in slot 0.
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
