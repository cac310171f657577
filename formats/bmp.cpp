#include "formats/bmp.h"

#include "core/byte_order.h"
#include "formats/bmp_header.h"
#include "formats/png_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace tesmora::bmp {

namespace {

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

// One colour channel of a bit-field pixel, scaled to 0..255 as
// value * 255 / max, rounded, so every width of mask spans the full range.
// A mask with gaps, which no writer produces, is read the same way, with the
// shifted mask as the maximum.
class Channel {
public:
    explicit Channel(std::uint32_t mask) :
        m_mask(mask), m_shift(mask == 0 ? 0 : std::countr_zero(mask)), m_max(mask >> m_shift)
    {
        if (m_max != 0 && m_max != 255 && m_max < kTableLimit) {
            m_table.resize(std::size_t{m_max} + 1);
            for (std::uint32_t v = 0; v <= m_max; ++v)
                m_table[v] = scale(v);
        }
    }

    std::uint8_t operator()(std::uint32_t pixel) const noexcept
    {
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
    static const std::array<std::uint8_t, 8193> table = [] {
        std::array<std::uint8_t, 8193> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            const double linear = static_cast<double>(i) / 8192.0;
            const double srgb = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
            t[i] = static_cast<std::uint8_t>(std::lround(std::clamp(srgb, 0.0, 1.0) * 255.0));
        }
        return t;
    }();
    if (v <= 0)
        return 0;
    return table[static_cast<std::size_t>(std::min<int>(v, 8192))];
}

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
Colour zeroColour(const Header& h) { return h.bitsPerPixel <= 8 ? h.palette[0] : clBlack; }

void decodeUncompressed(ByteSource& source, const Header& h, RowSink& sink)
{
    const std::size_t width = static_cast<std::size_t>(h.width);
    const std::size_t bits = static_cast<std::size_t>(h.bitsPerPixel);
    const std::size_t rowBytes = (width * bits + 31) / 32 * 4;
    const Colour fill = zeroColour(h);
    const RowDecoder decoder(h);
    std::vector<Colour> row(width);
    std::vector<std::uint8_t> partial;
    RowEmitter emitter(sink, h);

    for (std::uint64_t r = 0; !emitter.done(); ++r) {
        const std::span<const std::uint8_t> stored = source.read(h.pixelOffset + r * rowBytes, rowBytes);
        if (stored.size() == rowBytes) {
            decoder.decode(stored.data(), row);
        } else if (!stored.empty()) {
            // A truncated row keeps its whole pixels; the rest read as 0.
            const std::size_t pixels = std::min(width, stored.size() * 8 / bits);
            const std::size_t bytes = pixels * bits / 8;
            partial.assign(rowBytes, 0);
            std::memcpy(partial.data(), stored.data(), bytes);
            decoder.decode(partial.data(), row);
            std::fill(row.begin() + static_cast<std::ptrdiff_t>(pixels), row.end(), fill);
        } else {
            break;
        }
        emitter.emit(row);
    }
    emitter.fillRemaining(row, fill);
}

// BI_RLE8, BI_RLE4 and OS/2's RLE24 share their escapes: 0 0 ends a line,
// 0 1 ends the picture, 0 2 dx dy moves the pen, 0 n (n >= 3) starts n
// literal pixels padded to an even byte count. The pen never goes back, each
// step consumes input, so decoding ends after at most one pass over the data.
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
            for (int i = 0; i < dy && !emitter.done(); ++i)
                nextRow();
        } else {
            const std::size_t n = value;
            std::size_t bytes = n;
            if (h.compression == Compression::Rle24)
                bytes = 3 * n;
            else if (h.compression == Compression::Rle4)
                bytes = (n + 1) / 2;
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
    if (!emitter.done())
        nextRow();
    emitter.fillRemaining(row, fill);
}

// Modified Huffman (ITU-T T.4, one-dimensional), as OS/2 stores 1-bit
// pictures: each line alternates white and black runs, starting with white,
// and follows an end-of-line code. White is pixel value 0.
struct FaxCode {
    std::uint16_t run;
    const char* bits;
};

// clang-format off
constexpr FaxCode kWhiteCodes[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},         {4, "1011"},
    {5, "1100"},         {6, "1110"},         {7, "1111"},         {8, "10011"},        {9, "10100"},
    {10, "00111"},       {11, "01000"},       {12, "001000"},      {13, "000011"},      {14, "110100"},
    {15, "110101"},      {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},     {24, "0101000"},
    {25, "0101011"},     {26, "0010011"},     {27, "0100100"},     {28, "0011000"},     {29, "00000010"},
    {30, "00000011"},    {31, "00011010"},    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},
    {35, "00010100"},    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},    {44, "00101101"},
    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},    {48, "00001011"},    {49, "01010010"},
    {50, "01010011"},    {51, "01010100"},    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},
    {55, "01011000"},    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},    {64, "11011"},
    {128, "10010"},      {192, "010111"},     {256, "0110111"},    {320, "00110110"},   {384, "00110111"},
    {448, "01100100"},   {512, "01100101"},   {576, "01101000"},   {640, "01100111"},   {704, "011001100"},
    {768, "011001101"},  {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"},
    {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},
    {1728, "010011011"},
};

constexpr FaxCode kBlackCodes[] = {
    {0, "0000110111"},      {1, "010"},             {2, "11"},              {3, "10"},
    {4, "011"},             {5, "0011"},            {6, "0010"},            {7, "00011"},
    {8, "000101"},          {9, "000100"},          {10, "0000100"},        {11, "0000101"},
    {12, "0000111"},        {13, "00000100"},       {14, "00000111"},       {15, "000011000"},
    {16, "0000010111"},     {17, "0000011000"},     {18, "0000001000"},     {19, "00001100111"},
    {20, "00001101000"},    {21, "00001101100"},    {22, "00000110111"},    {23, "00000101000"},
    {24, "00000010111"},    {25, "00000011000"},    {26, "000011001010"},   {27, "000011001011"},
    {28, "000011001100"},   {29, "000011001101"},   {30, "000001101000"},   {31, "000001101001"},
    {32, "000001101010"},   {33, "000001101011"},   {34, "000011010010"},   {35, "000011010011"},
    {36, "000011010100"},   {37, "000011010101"},   {38, "000011010110"},   {39, "000011010111"},
    {40, "000001101100"},   {41, "000001101101"},   {42, "000011011010"},   {43, "000011011011"},
    {44, "000001010100"},   {45, "000001010101"},   {46, "000001010110"},   {47, "000001010111"},
    {48, "000001100100"},   {49, "000001100101"},   {50, "000001010010"},   {51, "000001010011"},
    {52, "000000100100"},   {53, "000000110111"},   {54, "000000111000"},   {55, "000000100111"},
    {56, "000000101000"},   {57, "000001011000"},   {58, "000001011001"},   {59, "000000101011"},
    {60, "000000101100"},   {61, "000001011010"},   {62, "000001100110"},   {63, "000001100111"},
    {64, "0000001111"},     {128, "000011001000"},  {192, "000011001001"},  {256, "000001011011"},
    {320, "000000110011"},  {384, "000000110100"},  {448, "000000110101"},  {512, "0000001101100"},
    {576, "0000001101101"}, {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Make-up codes both colours share, for runs of 1792 and more.
constexpr FaxCode kCommonCodes[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};
// clang-format on

constexpr int kFaxPeekBits = 13;

// Indexed by the next 13 bits: the run and the code's length, or length 0
// for bits that start no code.
struct FaxEntry {
    std::uint16_t run = 0;
    std::uint8_t length = 0;
};
using FaxTable = std::array<FaxEntry, std::size_t{1} << kFaxPeekBits>;

FaxTable buildFaxTable(std::span<const FaxCode> codes)
{
    FaxTable table{};
    const auto add = [&](const FaxCode& code) {
        const std::size_t length = std::strlen(code.bits);
        std::size_t value = 0;
        for (std::size_t i = 0; i < length; ++i)
            value = (value << 1) | (code.bits[i] == '1' ? 1u : 0u);
        const std::size_t first = value << (kFaxPeekBits - length);
        const std::size_t last = (value + 1) << (kFaxPeekBits - length);
        for (std::size_t i = first; i < last; ++i)
            table[i] = FaxEntry{code.run, static_cast<std::uint8_t>(length)};
    };
    for (const FaxCode& code : codes)
        add(code);
    for (const FaxCode& code : kCommonCodes)
        add(code);
    return table;
}

class BitReader {
public:
    explicit BitReader(Cursor& bytes) : m_bytes(bytes) { }

    bool atEnd()
    {
        fill(1);
        return m_count == 0;
    }

    // The next n bits, most significant first; zeros past the end.
    unsigned peek(int n)
    {
        fill(n);
        const std::uint64_t bits = m_count >= n ? m_bits >> (m_count - n) : m_bits << (n - m_count);
        return static_cast<unsigned>(bits) & ((1u << n) - 1u);
    }

    void skip(int n)
    {
        fill(n);
        m_count -= std::min(n, m_count);
    }

    // An end-of-line code is eleven zeros and a one; the zeros may be
    // preceded by fill zeros. No run code starts with more than seven zeros.
    bool atEndOfLine() { return !atEnd() && peek(8) == 0; }

    // Consumes the fill, the zeros and the one; false at the end of data.
    bool skipEndOfLine()
    {
        while (!atEnd() && peek(1) == 0)
            skip(1);
        if (atEnd())
            return false;
        skip(1);
        return true;
    }

private:
    static constexpr std::size_t kChunk = 4096;

    // Holds at least n bits unless the data ends first.
    void fill(int n)
    {
        while (m_count < n) {
            if (m_next == m_chunk.size()) {
                m_chunk = m_bytes.take(kChunk);
                m_next = 0;
                if (m_chunk.empty())
                    return;
            }
            m_bits = (m_bits << 8) | m_chunk[m_next++];
            m_count += 8;
        }
    }

    Cursor& m_bytes;
    std::span<const std::uint8_t> m_chunk;
    std::size_t m_next = 0;
    std::uint64_t m_bits = 0; // the low m_count bits are the next ones
    int m_count = 0;
};

void decodeHuffman(ByteSource& source, const Header& h, RowSink& sink)
{
    static const FaxTable white = buildFaxTable(kWhiteCodes);
    static const FaxTable black = buildFaxTable(kBlackCodes);

    const int width = h.width;
    const Colour fill = h.palette[0];
    std::vector<Colour> row(static_cast<std::size_t>(width), fill);
    RowEmitter emitter(sink, h);
    Cursor in(source, h.pixelOffset, h.pixelOffset + h.payloadSize);
    BitReader bits(in);
    bool broken = false;

    while (!emitter.done() && !broken) {
        while (bits.atEndOfLine())
            bits.skipEndOfLine();
        if (bits.atEnd())
            break;
        std::fill(row.begin(), row.end(), fill);
        int x = 0;
        unsigned colour = 0;
        // A line ends after a terminating code (run < 64) that reaches the
        // width, or early at an end-of-line code or the end of the data.
        while (!bits.atEndOfLine() && !bits.atEnd()) {
            const FaxEntry entry = (colour == 0 ? white : black)[bits.peek(kFaxPeekBits)];
            if (entry.length == 0) {
                broken = true;
                break;
            }
            bits.skip(int{entry.length});
            const int run = std::min<int>(entry.run, width - x);
            std::fill_n(row.begin() + x, run, h.palette[colour]);
            x += run;
            if (entry.run < 64) {
                colour ^= 1u;
                if (x >= width)
                    break;
            }
        }
        emitter.emit(row);
    }
    emitter.fillRemaining(row, fill);
}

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
        while (pos < p.size() && p[pos] == 0xFF)
            ++pos;
        if (pos >= p.size())
            return false;
        const std::uint8_t marker = p[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || !fits(p, pos, 2))
            return false;
        const std::size_t length = be16(p, pos);
        if (length < 2 || !fits(p, pos, length))
            return false;
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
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
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxEmbeddedPixels)
        return Result::TooLarge;
    if (!embedded)
        return Result::Unsupported;
    GuardSink guard(sink);
    const bool decoded = embedded(payload, guard);
    if (guard.tooLarge())
        return Result::TooLarge;
    if (guard.begun() && !guard.accepted())
        return Result::Declined;
    if (!decoded || !guard.begun())
        return Result::BadPayload;
    guard.finish();
    return Result::Ok;
}

class ImageSink final : public RowSink {
public:
    ImageSink(Image& image, std::int64_t maxPixels) : m_image(image), m_maxPixels(maxPixels) { }

    bool begin(int width, int height) override
    {
        if (std::int64_t{width} * height > m_maxPixels)
            return false;
        m_image.width = width;
        m_image.height = height;
        m_image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clBlack);
        return true;
    }

    void row(int y, std::span<const Colour> pixels) override
    {
        std::copy(
            pixels.begin(), pixels.end(), m_image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_image.width);
    }

private:
    Image& m_image;
    std::int64_t m_maxPixels;
};

class FitSink final : public RowSink {
public:
    FitSink(int width, int height) : m_width(width), m_height(height) { }

    bool begin(int width, int height) override
    {
        m_fitter.emplace(width, height, m_width, m_height);
        return true;
    }

    void row(int y, std::span<const Colour> pixels) override { m_fitter->addRow(y, pixels); }

    const std::vector<Colour>& result() const { return m_fitter->result(); }

private:
    int m_width;
    int m_height;
    std::optional<StretchFitter> m_fitter;
};

} // namespace

Result decodeDetailed(ByteSource& source, RowSink& sink, const EmbeddedDecoder& embedded)
{
    Header h;
    if (const Result parsed = parseHeader(source, h); parsed != Result::Ok)
        return parsed;
    if (h.compression == Compression::Jpeg || h.compression == Compression::Png)
        return decodeEmbedded(source, h, sink, embedded);
    if (!sink.begin(h.width, h.height))
        return Result::Declined;
    switch (h.compression) {
    case Compression::Rle8:
    case Compression::Rle4:
    case Compression::Rle24: decodeRle(source, h, sink); break;
    case Compression::Huffman1D: decodeHuffman(source, h, sink); break;
    default: decodeUncompressed(source, h, sink); break;
    }
    return Result::Ok;
}

bool decode(ByteSource& source, RowSink& sink, const EmbeddedDecoder& embedded)
{
    return decodeDetailed(source, sink, embedded) == Result::Ok;
}

std::optional<Image> decodeImage(ByteSource& source, const EmbeddedDecoder& embedded, std::int64_t maxPixels)
{
    Image image;
    ImageSink sink(image, maxPixels);
    if (!decode(source, sink, embedded))
        return std::nullopt;
    return image;
}

std::optional<std::vector<Colour>> decodeFitted(
    ByteSource& source, int width, int height, const EmbeddedDecoder& embedded)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    FitSink sink(width, height);
    if (!decode(source, sink, embedded))
        return std::nullopt;
    return sink.result();
}

Result decodeDetailed(std::span<const std::uint8_t> data, RowSink& sink, const EmbeddedDecoder& embedded)
{
    MemorySource source(data);
    return decodeDetailed(source, sink, embedded);
}

bool decode(std::span<const std::uint8_t> data, RowSink& sink, const EmbeddedDecoder& embedded)
{
    MemorySource source(data);
    return decode(source, sink, embedded);
}

std::optional<Image> decodeImage(
    std::span<const std::uint8_t> data, const EmbeddedDecoder& embedded, std::int64_t maxPixels)
{
    MemorySource source(data);
    return decodeImage(source, embedded, maxPixels);
}

std::optional<std::vector<Colour>> decodeFitted(
    std::span<const std::uint8_t> data, int width, int height, const EmbeddedDecoder& embedded)
{
    MemorySource source(data);
    return decodeFitted(source, width, height, embedded);
}

} // namespace tesmora::bmp
