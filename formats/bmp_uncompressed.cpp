/*
 * Turns stored pixel rows into the editor's colours, one row at a time. decodeUncompressed works
 * out the stride and reads each row at its own offset, a RowDecoder built once from the header
 * converts it into a single reused buffer, and a RowEmitter passes that buffer to the sink. When
 * the source runs dry, the rows still owed are filled with one colour.
 */
#include "formats/bmp_uncompressed.h"

#include "core/byte_order.h"
#include "formats/bmp_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace tesmora::bmp {

namespace {

// One colour channel of a bit-field pixel, scaled to 0..255 as
// value * 255 / max, rounded, so every width of mask spans the full range.
// A mask with gaps, which no writer produces, is read the same way, with the
// shifted mask as the maximum.
class Channel {
public:
    // A mask of 0xF800 gives shift 11 and maximum 31. An empty mask needs its own case, since
    // countr_zero would return 32 and shifting a 32-bit value that far is undefined. m_max is
    // computed from m_shift, so m_shift must stay declared before it.
    explicit Channel(std::uint32_t mask) :
        m_mask(mask), m_shift(mask == 0 ? 0 : std::countr_zero(mask)), m_max(mask >> m_shift)
    {
        // Masks of up to 12 bits get a table, at most 4096 entries; wider ones are scaled pixel by
        // pixel. A maximum of 0 or 255 needs neither.
        if (m_max != 0 && m_max != 255 && m_max < kTableLimit) {
            m_table.resize(std::size_t{m_max} + 1);
            for (std::uint32_t v = 0; v <= m_max; ++v)
                m_table[v] = scale(v);
        }
    }

    std::uint8_t operator()(std::uint32_t pixel) const noexcept
    {
        // The result has no bits outside m_max, even for a mask with gaps, so it stays within the
        // table.
        const std::uint32_t v = (pixel & m_mask) >> m_shift;
        if (m_max == 255)
            return static_cast<std::uint8_t>(v);
        if (!m_table.empty())
            return m_table[v];
        return scale(v);
    }

private:
    static constexpr std::uint32_t kTableLimit = 4096;

    std::uint8_t scale(std::uint32_t v) const noexcept
    {
        if (m_max == 0)
            return 0;
        // Adding half the divisor before dividing rounds to nearest: 16 of 31 gives (8160 + 31) /
        // 62 = 132. Wide masks would overflow this product in 32 bits.
        const std::uint64_t num = std::uint64_t{v} * 510u + m_max;
        return static_cast<std::uint8_t>(num / (std::uint64_t{m_max} * 2u));
    }

    std::uint32_t m_mask;
    int m_shift;
    std::uint32_t m_max;
    std::vector<std::uint8_t> m_table;
};

// 64-bit pixels hold linear-light channels as s2.13 fixed point; the
// editor's colours are sRGB bytes.
std::uint8_t linearToSrgb(std::int16_t v)
{
    // Built once, on the first call. Index 8192 stands for 1.0, hence 8193 entries; index 4096,
    // linear 0.5, becomes 188.
    static const std::array<std::uint8_t, 8193> table = [] {
        std::array<std::uint8_t, 8193> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            const double linear = static_cast<double>(i) / 8192.0;
            const double srgb = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
            t[i] = static_cast<std::uint8_t>(std::lround(std::clamp(srgb, 0.0, 1.0) * 255.0));
        }
        return t;
    }();
    // Values below 0 or above 1.0 are clipped, which also keeps the index inside the table.
    if (v <= 0)
        return 0;
    return table[static_cast<std::size_t>(std::min<int>(v, 8192))];
}

// Keeps a reference to the header, which must outlive it. The number of pixels to decode comes
// from the size of the output span.
class RowDecoder {
public:
    explicit RowDecoder(const Header& h) :
        m_h(h), m_red(h.masks[0]), m_green(h.masks[1]), m_blue(h.masks[2]),
        m_plainMasks(h.masks == std::array<std::uint32_t, 3>{0xFF0000u, 0xFF00u, 0xFFu})
    {
    }

    // src holds one whole stored row.
    void decode(const std::uint8_t* src, std::span<Colour> out) const
    {
        const std::size_t width = out.size();
        switch (m_h.bitsPerPixel) {
        case 1: decodeIndexed<1>(src, out); break;
        case 2: decodeIndexed<2>(src, out); break;
        case 4: decodeIndexed<4>(src, out); break;
        case 8:
            for (std::size_t x = 0; x < width; ++x)
                out[x] = m_h.palette[src[x]];
            break;
        case 16:
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t v = le16(src + 2 * x);
                out[x] = rgb(m_red(v), m_green(v), m_blue(v));
            }
            break;
        case 24:
            for (std::size_t x = 0; x < width; ++x)
                out[x] = fromBgr(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
            break;
        case 32:
            // With these masks the little-endian bytes already lie as blue, green, red, so no
            // shifting or scaling is needed; the fourth byte is ignored.
            if (m_plainMasks) {
                for (std::size_t x = 0; x < width; ++x)
                    out[x] = fromBgr(src[4 * x], src[4 * x + 1], src[4 * x + 2]);
            } else {
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint32_t v = le32(src + 4 * x);
                    out[x] = rgb(m_red(v), m_green(v), m_blue(v));
                }
            }
            break;
        case 64:
            for (std::size_t x = 0; x < width; ++x) {
                // Channels are 16 bits each, blue first; the last two of a pixel's eight bytes are
                // not read.
                const auto channel = [&](std::size_t i) {
                    const std::size_t at = 8 * x + 2 * i;
                    return linearToSrgb(static_cast<std::int16_t>(le16(src + at)));
                };
                out[x] = fromBgr(channel(0), channel(1), channel(2));
            }
            break;
        default: break;
        }
    }

private:
    // Pixels narrower than a byte, leftmost in the high bits.
    template <unsigned Bits> void decodeIndexed(const std::uint8_t* src, std::span<Colour> out) const
    {
        constexpr unsigned perByte = 8 / Bits;
        constexpr unsigned valueMask = (1u << Bits) - 1;
        std::size_t x = 0;
        for (std::size_t at = 0; x < out.size(); ++at) {
            const unsigned byte = src[at];
            // At 4 bits, byte 0xA3 yields index 0xA, then 3. The width is tested here too because
            // the last byte may be only partly used.
            for (unsigned i = 0; i < perByte && x < out.size(); ++i, ++x)
                out[x] = m_h.palette[(byte >> (8 - Bits * (i + 1))) & valueMask];
        }
    }

    const Header& m_h;
    Channel m_red;
    Channel m_green;
    Channel m_blue;
    bool m_plainMasks;
};

} // namespace

void decodeUncompressed(ByteSource& source, const Header& h, RowSink& sink)
{
    const std::size_t width = static_cast<std::size_t>(h.width);
    const std::size_t bits = static_cast<std::size_t>(h.bitsPerPixel);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (120 + 31)
    // / 32 * 4 gives 16.
    const std::size_t rowBytes = (width * bits + 31) / 32 * 4;
    const Colour fill = zeroColour(h);
    const RowDecoder decoder(h);
    std::vector<Colour> row(width);
    std::vector<std::uint8_t> partial;
    RowEmitter emitter(sink, h);

    // Counts rows in file order; the emitter maps them to picture rows.
    for (std::uint64_t r = 0; !emitter.done(); ++r) {
        const std::span<const std::uint8_t> stored = source.read(h.pixelOffset + r * rowBytes, rowBytes);
        if (stored.size() == rowBytes) {
            decoder.decode(stored.data(), row);
        } else if (!stored.empty()) {
            // A truncated row keeps its whole pixels; the rest read as 0.
            const std::size_t pixels = std::min(width, stored.size() * 8 / bits);
            const std::size_t bytes = pixels * bits / 8;
            // The decoder reads a full row whatever was stored, so it gets a zeroed buffer of full
            // length.
            partial.assign(rowBytes, 0);
            std::memcpy(partial.data(), stored.data(), bytes);
            decoder.decode(partial.data(), row);
            std::fill(row.begin() + static_cast<std::ptrdiff_t>(pixels), row.end(), fill);
        } else {
            // Later rows lie even further on, so an empty read ends the loop.
            break;
        }
        emitter.emit(row);
    }
    // Does nothing if every row was emitted; otherwise the row buffer is overwritten and serves as
    // scratch.
    emitter.fillRemaining(row, fill);
}

} // namespace tesmora::bmp
