/*
 * Builds an uncompressed BMP in memory: a zeroed buffer gets its 54 header bytes, then generator
 * output up to the end.
 */
#include "bmp_big_picture.h"

#include "core/byte_order.h"

#include <cstddef>

namespace tesmora::bench {

std::vector<std::uint8_t> bigPicture24(int width, int height)
{
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15, stored as 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t imageSize = rowBytes * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> file(54 + imageSize, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) { putLe32(file.data() + at, v); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, static_cast<std::uint32_t>(imageSize));
    // Must be nonzero, or the xorshift would yield only zeros; a fixed seed makes every run's file
    // identical.
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 54; i < file.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        file[i] = static_cast<std::uint8_t>(state);
    }
    return file;
}

} // namespace tesmora::bench
