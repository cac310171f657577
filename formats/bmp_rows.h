#pragma once

// What every decoder of a BMP's own pixel data shares: rows handed to the
// sink in the order the file stores them, the stored bytes read front to
// back, and the colour of a pixel the file does not supply.

#include "core/byte_source.h"
#include "core/colour.h"
#include "formats/bmp.h"
#include "formats/bmp_header.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesmora::bmp {

// Hands rows to the sink in file order, so each decoder only says "next
// row" and cannot emit one twice or forget one.
class RowEmitter {
public:
    RowEmitter(RowSink& sink, const Header& h) :
        m_sink(sink), m_height(h.height), m_topDown(h.topDown), m_primaryOf(h.primaryOf)
    {
    }

    bool done() const noexcept { return m_next >= m_height; }

    void emit(std::span<const Colour> pixels)
    {
        if (done())
            return;
        const int y = m_topDown ? m_next : m_height - 1 - m_next;
        if (m_primaryOf == std::array<int, 3>{0, 1, 2}) {
            m_sink.row(y, pixels);
        } else {
            m_reassigned.resize(pixels.size());
            for (std::size_t x = 0; x < pixels.size(); ++x) {
                Colour c = 0;
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    const Colour value = (pixels[x] >> (8 * channel)) & 0xFFu;
                    c |= value << (8 * m_primaryOf[channel]);
                }
                m_reassigned[x] = c;
            }
            m_sink.row(y, m_reassigned);
        }
        ++m_next;
    }

    void fillRemaining(std::vector<Colour>& scratch, Colour fill)
    {
        std::fill(scratch.begin(), scratch.end(), fill);
        while (!done())
            emit(scratch);
    }

private:
    RowSink& m_sink;
    int m_height;
    bool m_topDown;
    std::array<int, 3> m_primaryOf;
    std::vector<Colour> m_reassigned;
    int m_next = 0;
};

// Reads a byte source front to back, up to a given end.
class Cursor {
public:
    Cursor(ByteSource& source, std::uint64_t begin, std::uint64_t end) : m_source(source), m_pos(begin), m_end(end) { }

    // The next count bytes, fewer where the data ends; valid until the
    // source is read again.
    std::span<const std::uint8_t> take(std::size_t count)
    {
        if (m_pos >= m_end)
            return {};
        const std::span<const std::uint8_t> bytes =
            m_source.read(m_pos, static_cast<std::size_t>(std::min<std::uint64_t>(count, m_end - m_pos)));
        m_pos += bytes.size();
        return bytes;
    }

private:
    ByteSource& m_source;
    std::uint64_t m_pos;
    std::uint64_t m_end;
};

// What a missing pixel shows: the pixel value 0.
inline Colour zeroColour(const Header& h) { return h.bitsPerPixel <= 8 ? h.palette[0] : clBlack; }

} // namespace tesmora::bmp
