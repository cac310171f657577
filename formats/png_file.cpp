/*
 * Writes a surface as a PNG and reads the size out of a PNG's header. encode() lays the pixels out
 * as unfiltered rows, packs them with zlib in one go and frames the result as three chunks through
 * putChunk(). declaredSize() looks at the first 24 bytes and decodes no pixels.
 */
#include "formats/png_file.h"

#include "core/byte_order.h"
#include "formats/olive_alpha.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tesmora::png {

namespace {

constexpr std::uint8_t kColourTypeRgba = 6;

void putChunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data)
{
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length. The start is kept as an index
    // because the inserts may move the buffer.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    appendBe32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

bool hasSignature(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

std::vector<std::uint8_t> encode(const Surface& image)
{
    const auto width = static_cast<std::size_t>(std::max(image.width(), 0));
    const auto height = static_cast<std::size_t>(std::max(image.height(), 0));

    // Each row is filter type 0 (none) and its RGBA pixels.
    const std::size_t rowBytes = 1 + width * 4;
    // The zero fill also supplies each row's filter byte, so the loop writes only from the second
    // byte on. A 32 pixel wide row takes 129 bytes.
    std::vector<std::uint8_t> raw(rowBytes * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        const Colour* src = image.row(static_cast<int>(y));
        std::uint8_t* dst = raw.data() + y * rowBytes + 1;
        for (std::size_t x = 0; x < width; ++x) {
            dst[4 * x] = redOf(src[x]);
            dst[4 * x + 1] = greenOf(src[x]);
            dst[4 * x + 2] = blueOf(src[x]);
            dst[4 * x + 3] = alphaOf(src[x]);
        }
    }
    // packedSize goes into compress2() as the room available and comes back as the bytes used,
    // hence the resize after it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    appendBe32(header, static_cast<std::uint32_t>(width));
    appendBe32(header, static_cast<std::uint32_t>(height));
    // 8 bits a sample, RGBA, deflate, adaptive filtering, not interlaced.
    header.insert(header.end(), {8, kColourTypeRgba, 0, 0, 0});

    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

std::optional<Size> declaredSize(std::span<const std::uint8_t> png)
{
    // The signature, then IHDR's length and type, then width and height.
    if (!hasSignature(png) || png.size() < 24 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    // Width follows 8 bytes of signature, 4 of length and 4 of type, so it starts at 16. The
    // values are returned as declared, zero or huge ones included.
    return Size{be32(png.data() + 16), be32(png.data() + 20)};
}

} // namespace tesmora::png
