/*
 * Handles BMPs whose pixel data is a complete PNG or JPEG. The size the payload declares is read
 * from its own headers and checked first, so that an oversized picture is refused before the
 * decoder builds it in memory. The decoder then writes through a GuardSink, which checks the size
 * again as announced and filters the rows. Its flags afterwards tell which Result a failure gets,
 * and finish() completes the picture after a success.
 */
#include "formats/bmp_embedded.h"

#include "core/byte_order.h"
#include "formats/png_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tesmora::bmp {

namespace {

// Reads the size a PNG or JPEG payload declares, without decoding it.
bool embeddedSize(std::span<const std::uint8_t> p, Compression compression, std::int64_t& width, std::int64_t& height)
{
    if (compression == Compression::Png) {
        const std::optional<png::Size> size = png::declaredSize(p);
        if (!size)
            return false;
        width = size->width;
        height = size->height;
        return true;
    }
    // JPEG: walk the marker segments from SOI to the first start-of-frame.
    if (p.size() < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    std::size_t pos = 2;
    while (true) {
        if (pos >= p.size() || p[pos] != 0xFF)
            return false;
        // A marker may be preceded by any number of 0xFF fill bytes.
        while (pos < p.size() && p[pos] == 0xFF)
            ++pos;
        if (pos >= p.size())
            return false;
        const std::uint8_t marker = p[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        // A second start, the end of the image or the start of scan data before any frame header
        // means no size can be found.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || !fits(p, pos, 2))
            return false;
        const std::size_t length = be16(p, pos);
        // The length counts its own two bytes, so less than 2 is malformed. For FF E0 00 10 at
        // offset 2, pos is 4 here and the length 16, which puts the next marker at 20.
        if (length < 2 || !fits(p, pos, length))
            return false;
        // C4, C8 and CC lie in the same range but are not frame headers.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // Seven bytes reach just past the width: length (2), sample precision (1), height (2),
            // width (2).
            if (length < 7)
                return false;
            height = be16(p, pos + 3);
            width = be16(p, pos + 5);
            return true;
        }
        pos += length;
    }
}

// Stands between an embedded decoder and our sink: it checks the size the
// decoder announces, keeps every row to the announced width and to once,
// and supplies any row the decoder left out.
class GuardSink final : public RowSink {
public:
    explicit GuardSink(RowSink& inner) : m_inner(inner) { }

    bool begin(int width, int height) override
    {
        // A repeated begin() is refused without touching the first one's outcome, so the inner
        // sink hears of one size only.
        if (m_begun)
            return false;
        m_begun = true;
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
            std::int64_t{width} * height > kMaxEmbeddedPixels) {
            m_tooLarge = true;
            return false;
        }
        m_width = width;
        m_seen.assign(static_cast<std::size_t>(height), false);
        m_accepted = m_inner.begin(width, height);
        return m_accepted;
    }

    void row(int y, std::span<const Colour> pixels) override
    {
        // The range tests come before the lookup in m_seen. Until begin() is accepted, every row
        // is dropped.
        if (!m_accepted || y < 0 || static_cast<std::size_t>(y) >= m_seen.size() ||
            pixels.size() != static_cast<std::size_t>(m_width) || m_seen[static_cast<std::size_t>(y)])
            return;
        m_seen[static_cast<std::size_t>(y)] = true;
        m_inner.row(y, pixels);
    }

    bool accepted() const noexcept { return m_accepted; }
    bool begun() const noexcept { return m_begun; }
    bool tooLarge() const noexcept { return m_tooLarge; }

    void finish()
    {
        // Rows never delivered are filled with black, which keeps the promise that a sink gets
        // every row exactly once.
        std::vector<Colour> blank(static_cast<std::size_t>(m_width), clBlack);
        for (std::size_t y = 0; y < m_seen.size(); ++y) {
            if (!m_seen[y])
                m_inner.row(static_cast<int>(y), blank);
        }
    }

private:
    RowSink& m_inner;
    bool m_begun = false;
    bool m_accepted = false;
    bool m_tooLarge = false;
    int m_width = 0;
    std::vector<bool> m_seen;
};

} // namespace

Result decodeEmbedded(ByteSource& source, const Header& h, RowSink& sink, const EmbeddedDecoder& embedded)
{
    // The decoders take the payload whole, so it is held in memory.
    if (h.payloadSize > kMaxEmbeddedBytes)
        return Result::TooLarge;
    const std::span<const std::uint8_t> payload = source.read(h.pixelOffset, static_cast<std::size_t>(h.payloadSize));
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!embeddedSize(payload, h.compression, width, height) || width <= 0 || height <= 0)
        return Result::BadPayload;
    // The sides are tested first, so the product stays small. 16384 x 256 is exactly the limit of
    // 4,194,304 pixels and passes; 16384 x 257 does not.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxEmbeddedPixels)
        return Result::TooLarge;
    if (!embedded)
        return Result::Unsupported;
    GuardSink guard(sink);
    const bool decoded = embedded(payload, guard);
    // Asked before accepted(), because a size the guard itself refuses also leaves accepted()
    // false and would pass for Declined.
    if (guard.tooLarge())
        return Result::TooLarge;
    // A decoder normally returns false when begin() does, so this must precede the test of
    // decoded, or the sink's refusal would be reported as BadPayload.
    if (guard.begun() && !guard.accepted())
        return Result::Declined;
    if (!decoded || !guard.begun())
        return Result::BadPayload;
    guard.finish();
    return Result::Ok;
}

} // namespace tesmora::bmp
