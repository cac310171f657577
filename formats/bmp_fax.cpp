/*
 * Decodes one-dimensional fax runs into rows of palette colours. Two lookup tables, one per
 * colour, turn the next 13 bits into a run and a code length; BitReader supplies those bits from a
 * Cursor and is told afterwards how many to drop. decodeHuffman alternates the colours, paints
 * each run into one reused row and hands it to the RowEmitter. Peeking must come before skipping,
 * because the length is known only once the lookup is done.
 */
#include "formats/bmp_fax.h"

#include "formats/bmp_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tesmora::bmp {

namespace {

// One code of the standard's tables: the run it stands for and its bits.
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

// The colour must be known before a lookup, since the same bits mean different runs: 0111 is white
// 2, but in black its first three bits are already run 4.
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
    // A run of 0 is a real code, so only the length can mark an entry as invalid.
    std::uint16_t run = 0;
    std::uint8_t length = 0;
};
using FaxTable = std::array<FaxEntry, std::size_t{1} << kFaxPeekBits>;

// Puts each code in every slot whose leading bits match it, so that one lookup decodes it whatever
// follows. No code is a prefix of another, so no slot is written twice and the order of adding is
// free.
FaxTable buildFaxTable(std::span<const FaxCode> codes)
{
    FaxTable table{};
    const auto add = [&](const FaxCode& code) {
        const std::size_t length = std::strlen(code.bits);
        std::size_t value = 0;
        for (std::size_t i = 0; i < length; ++i)
            value = (value << 1) | (code.bits[i] == '1' ? 1u : 0u);
        // Black run 2 is 11, so value is 3 and length 2: it fills the slots from 3 << 11 = 6144 up
        // to, but not including, 4 << 11 = 8192. A code longer than kFaxPeekBits would make the
        // shift count wrap.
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

    // Padding bits in the last byte still count as data, so this can be false after the last code.
    bool atEnd()
    {
        fill(1);
        return m_count == 0;
    }

    // The next n bits, most significant first; zeros past the end.
    unsigned peek(int n)
    {
        fill(n);
        // With 5 bits left and n = 13, they move up by 8 and zeros fill the rest. Bits already
        // consumed can still sit above the valid ones; the mask below removes them.
        const std::uint64_t bits = m_count >= n ? m_bits >> (m_count - n) : m_bits << (n - m_count);
        return static_cast<unsigned>(bits) & ((1u << n) - 1u);
    }

    void skip(int n)
    {
        fill(n);
        // A code matched with the help of the zeros past the end can be longer than what is left;
        // clamping keeps m_count from going negative.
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
            // Consumed bits are pushed out at the top. Callers ask for at most 13 bits, so m_count
            // peaks at 20, far below 64.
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

} // namespace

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
        // Takes any number of end-of-line codes, none included, so repeated ones add no blank
        // rows. Zero bits padding the last byte look like one too and are eaten here, before atEnd
        // is asked.
        while (bits.atEndOfLine())
            bits.skipEndOfLine();
        if (bits.atEnd())
            break;
        std::fill(row.begin(), row.end(), fill);
        int x = 0;
        // Each line starts with white; one that begins black opens with a white run of 0.
        unsigned colour = 0;
        // A line ends after a terminating code (run < 64) that reaches the
        // width, or early at an end-of-line code or the end of the data.
        while (!bits.atEndOfLine() && !bits.atEnd()) {
            const FaxEntry entry = (colour == 0 ? white : black)[bits.peek(kFaxPeekBits)];
            // The row is still emitted with the runs painted so far, then the outer loop stops,
            // since the position of the next code is unknown.
            if (entry.length == 0) {
                broken = true;
                break;
            }
            bits.skip(int{entry.length});
            // Clipped so that an overlong run cannot write past the row; once x is at the width it
            // becomes 0.
            const int run = std::min<int>(entry.run, width - x);
            std::fill_n(row.begin() + x, run, h.palette[colour]);
            x += run;
            // A make-up code keeps the colour, because more codes of the same run follow. At width
            // 64, white 64 (11011) reaches the edge, yet the white 0 (00110101) after it must
            // still be read, or the next line would start with it.
            if (entry.run < 64) {
                colour ^= 1u;
                if (x >= width)
                    break;
            }
        }
        emitter.emit(row);
    }
    // Reached after a bad code, an early end of the data or a full picture; rows still due get
    // palette entry 0.
    emitter.fillRemaining(row, fill);
}

} // namespace tesmora::bmp
