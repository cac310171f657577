/*
 * Plays back run-length codes for 4, 8 and 24-bit pictures. Codes are read in byte pairs: a
 * non-zero count repeats a value, a zero count is an escape for end of line, end of picture, a
 * move or a literal stretch. They share one row buffer and the column x, while the RowEmitter
 * takes the finished rows and says when to stop.
 */
#include "formats/bmp_rle.h"

#include "formats/bmp_rows.h"

#include <algorithm>
#include <array>

namespace tesmora::bmp {

void decodeRle(ByteSource& source, const Header& h, RowSink& sink)
{
    Cursor in(source, h.pixelOffset, h.pixelOffset + h.payloadSize);
    const int width = h.width;
    const Colour fill = zeroColour(h);
    std::vector<Colour> row(static_cast<std::size_t>(width), fill);
    RowEmitter emitter(sink, h);
    int x = 0;

    const auto put = [&](Colour c) {
        if (x < width)
            row[static_cast<std::size_t>(x++)] = c;
    };
    // Leaves x alone, because a move keeps its column; end of line resets it separately.
    const auto nextRow = [&] {
        emitter.emit(row);
        std::fill(row.begin(), row.end(), fill);
    };

    while (!emitter.done()) {
        const std::span<const std::uint8_t> code = in.take(2);
        if (code.size() < 2)
            break;
        const std::uint8_t count = code[0];
        const std::uint8_t value = code[1];
        if (count > 0) {
            if (h.compression == Compression::Rle24) {
                const std::span<const std::uint8_t> rest = in.take(2);
                if (rest.size() < 2)
                    break;
                const Colour c = fromBgr(value, rest[0], rest[1]);
                for (int i = 0; i < count && x < width; ++i)
                    put(c);
            } else if (h.compression == Compression::Rle4) {
                // The two nibbles alternate: count 5 with value 0x12 paints entries 1, 2, 1, 2, 1.
                const std::array<Colour, 2> pair{h.palette[unsigned{value} >> 4], h.palette[unsigned{value} & 0x0Fu]};
                for (int i = 0; i < count && x < width; ++i)
                    put(pair[static_cast<std::size_t>(i & 1)]);
            } else {
                for (int i = 0; i < count && x < width; ++i)
                    put(h.palette[value]);
            }
            continue;
        }
        if (value == 0) {
            nextRow();
            x = 0;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            const std::span<const std::uint8_t> delta = in.take(2);
            if (delta.size() < 2)
                break;
            x = std::min(x + delta[0], width);
            const int dy = delta[1];
            // The first step emits the row in progress, further ones rows of plain fill. With dy =
            // 0 only x moves.
            for (int i = 0; i < dy && !emitter.done(); ++i)
                nextRow();
        } else {
            const std::size_t n = value;
            std::size_t bytes = n;
            if (h.compression == Compression::Rle24)
                bytes = 3 * n;
            else if (h.compression == Compression::Rle4)
                bytes = (n + 1) / 2;
            // Literals are padded to an even length: 5 pixels of RLE4 take 3 bytes, so 4 are read.
            // Without the extra byte the next code would be read one byte off.
            const std::span<const std::uint8_t> literal = in.take(bytes + (bytes & 1));
            if (h.compression == Compression::Rle24) {
                for (std::size_t i = 0; i < n && 3 * i + 3 <= literal.size(); ++i)
                    put(fromBgr(literal[3 * i], literal[3 * i + 1], literal[3 * i + 2]));
            } else if (h.compression == Compression::Rle4) {
                for (std::size_t i = 0; i < n && i / 2 < literal.size(); ++i) {
                    const unsigned b = literal[i / 2];
                    put(h.palette[(i & 1) == 0 ? b >> 4 : b & 0x0Fu]);
                }
            } else {
                for (std::size_t i = 0; i < n && i < literal.size(); ++i)
                    put(h.palette[literal[i]]);
            }
        }
    }
    // The row in progress has not been emitted yet if the data stopped without an end of line.
    if (!emitter.done())
        nextRow();
    emitter.fillRemaining(row, fill);
}

} // namespace tesmora::bmp
