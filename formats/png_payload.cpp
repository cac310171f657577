#include "formats/png_payload.h"

#include "core/byte_order.h"
#include "formats/bmp.h"
#include "formats/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tesmora {

namespace {

constexpr std::size_t kChunkFraming = 12; // length, type and CRC
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

// Bytes of filtered image data a picture is made of: each row of each
// interlace pass is a filter byte and its packed pixels. nullopt for a
// header a decoder refuses.
std::optional<std::uint64_t> imageDataSize(std::span<const std::uint8_t> ihdr)
{
    const std::uint32_t width = be32(ihdr.data());
    const std::uint32_t height = be32(ihdr.data() + 4);
    const unsigned depth = ihdr[8];
    const unsigned colourType = ihdr[9];
    const unsigned interlace = ihdr[12];
    if (width == 0 || height == 0 || width > bmp::kMaxSide || height > bmp::kMaxSide || ihdr[10] != 0 ||
        ihdr[11] != 0 || interlace > 1)
        return std::nullopt;

    unsigned channels = 0;
    bool depthFits = false;
    switch (colourType) {
    case 0: // grey
        channels = 1;
        depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 3: // palette
        channels = 1;
        depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        channels = colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
        depthFits = depth == 8 || depth == 16;
        break;
    default: break;
    }
    if (!depthFits)
        return std::nullopt;

    const std::uint64_t bitsPerPixel = std::uint64_t{channels} * depth;
    const auto passBytes = [&](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
        if (w == 0 || h == 0)
            return 0;
        return h * (1 + (w * bitsPerPixel + 7) / 8);
    };
    if (interlace == 0)
        return passBytes(width, height);

    // Adam7: each pass takes every step-th pixel from its start, across and
    // down.
    struct Pass {
        std::uint32_t x, y, dx, dy;
    };
    constexpr std::array<Pass, 7> passes{{
        {0, 0, 8, 8},
        {4, 0, 8, 8},
        {0, 4, 4, 8},
        {2, 0, 4, 4},
        {0, 2, 2, 4},
        {1, 0, 2, 2},
        {0, 1, 1, 2},
    }};
    const auto count = [](std::uint32_t size, std::uint32_t start, std::uint32_t step) -> std::uint64_t {
        return size > start ? (size - start + step - 1) / step : 0;
    };
    std::uint64_t total = 0;
    for (const Pass& p : passes)
        total += passBytes(count(width, p.x, p.dx), count(height, p.y, p.dy));
    return total;
}

// Inflates the image data a chunk at a time into a scratch buffer, only to
// count it.
class InflateMeter {
public:
    explicit InflateMeter(std::uint64_t budget) : m_budget(budget) { m_ok = inflateInit(&m_stream) == Z_OK; }
    ~InflateMeter() { inflateEnd(&m_stream); }
    InflateMeter(const InflateMeter&) = delete;
    InflateMeter& operator=(const InflateMeter&) = delete;

    // False once the data has inflated past the budget.
    bool feed(std::span<const std::uint8_t> data)
    {
        // After the end of the stream, or an error the decoder meets too,
        // nothing more is inflated, by it or by us.
        if (!m_ok)
            return true;
        m_stream.next_in = const_cast<Bytef*>(data.data());
        m_stream.avail_in = static_cast<uInt>(data.size());
        while (m_stream.avail_in > 0) {
            m_stream.next_out = m_scratch.data();
            m_stream.avail_out = static_cast<uInt>(m_scratch.size());
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (m_stream.total_out > m_budget)
                return false;
            if (status != Z_OK) {
                m_ok = false;
                break;
            }
        }
        return true;
    }

private:
    std::uint64_t m_budget;
    z_stream m_stream{};
    bool m_ok = false;
    std::array<Bytef, 64 * 1024> m_scratch{};
};

bool isType(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

} // namespace

std::optional<std::vector<std::uint8_t>> boundedPng(std::span<const std::uint8_t> png)
{
    if (png.size() < png::kSignature.size() + kChunkFraming + 13 || !png::hasSignature(png))
        return std::nullopt;
    const std::uint8_t* ihdr = png.data() + png::kSignature.size();
    if (be32(ihdr) != 13 || !isType(ihdr + 4, "IHDR"))
        return std::nullopt;
    const std::optional<std::uint64_t> pictureBytes = imageDataSize(png.subspan(png::kSignature.size() + 8, 13));
    if (!pictureBytes)
        return std::nullopt;

    std::vector<std::uint8_t> out(png::kSignature.begin(), png::kSignature.end());
    out.reserve(png.size());
    InflateMeter meter(*pictureBytes);
    std::size_t pos = png::kSignature.size();
    while (pos < png.size()) {
        if (png.size() - pos < kChunkFraming) {
            // A file cut inside a chunk's framing goes to the decoder as it is.
            out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(pos), png.end());
            break;
        }
        const std::uint32_t length = be32(png.data() + pos);
        if (length > kMaxChunkLength)
            return std::nullopt;
        const std::uint8_t* type = png.data() + pos + 4;
        const std::size_t end = std::min(png.size(), pos + kChunkFraming + length);
        const std::span<const std::uint8_t> data =
            png.subspan(pos + 8, std::min<std::size_t>(length, png.size() - (pos + 8)));
        if (isType(type, "IDAT") && !meter.feed(data))
            return std::nullopt;
        // A critical chunk's type starts with a capital letter.
        const bool critical = (type[0] & 0x20) == 0;
        if (critical || isType(type, "tRNS"))
            out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(pos),
                png.begin() + static_cast<std::ptrdiff_t>(end));
        if (isType(type, "IEND"))
            break;
        pos = end;
    }
    return out;
}

} // namespace tesmora
