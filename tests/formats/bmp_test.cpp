// The BMP reader on hand-made files (hostile headers, the fill rules, bit
// fields, RLE, embedded payloads, fitting) and the writer.

#include "bmp_test_support.h"

#include "formats/png_file.h"

#include <QBuffer>
#include <QImage>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace tesmora::bmp::testing {
namespace {

namespace fs = std::filesystem;

constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kGreen = rgb(0, 255, 0);

// Pictures in tests are drawn as text, one letter a pixel, top row first.
const std::map<char, Colour> kLegend{
    {'K', clBlack},
    {'W', clWhite},
    {'R', kRed},
    {'G', kGreen},
    {'B', clBlue},
    {'Y', rgb(255, 255, 0)},
};

// Turns a decode back into letters for comparison with a drawn picture. A colour outside the
// legend becomes '?', so a channel that is off by one shows up as a mismatch instead of passing as
// its nearest letter.
std::vector<std::string> draw(const Image& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            const Colour c = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            char letter = '?';
            for (const auto& [key, value] : kLegend) {
                if (value == c)
                    letter = key;
            }
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

// Writes each value low byte first, so 0xF800 becomes 00 F8. Row padding is left to the caller:
// three 16-bit pixels take 6 bytes, and a fourth value brings the row to the 8 that BMP's
// four-byte alignment needs.
std::vector<std::uint8_t> stored16(std::initializer_list<std::uint16_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::uint16_t v : values)
        appendLe16(out, v);
    return out;
}

std::vector<std::uint8_t> stored32(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values)
        appendLe32(out, v);
    return out;
}

// Keeps only the reason and drops the picture. With the default argument no embedded decoder is
// plugged in, which is itself a case the payload tests check.
Result decodeResult(const std::vector<std::uint8_t>& bytes, const EmbeddedDecoder& embedded = {})
{
    CheckingSink sink;
    return decodeDetailed(bytes, sink, embedded);
}

// ---- Files that must be refused, and why ----

struct Refusal {
    std::string name;
    std::vector<std::uint8_t> bytes;
    Result expected;
};

// A valid baseline that the refusals spoil one property at a time. Two 24-bit pixels take 6 bytes,
// padded to 8, and two rows make the 16 bytes assigned here.
BmpFields small24()
{
    BmpFields s;
    s.width = 2;
    s.height = 2;
    s.pixels.assign(16, 0x40);
    return s;
}

// The fields are taken by value, so a change made for one case can't leak into the next.
std::vector<std::uint8_t> with(BmpFields s, const std::function<void(BmpFields&)>& change)
{
    change(s);
    return buildBmp(s);
}

// Overwrites bytes in place and never grows the file, so at plus the length of value must stay
// within it.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> value)
{
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

std::vector<Refusal> refusals()
{
    const std::vector<std::uint8_t> good = buildBmp(small24());
    // The expected results separate the stages of refusal: a wrong signature is NotBmp,
    // inconsistent fields are BadHeader, sides over 16384 are TooLarge, and a compression the
    // reader doesn't handle is Unsupported.
    std::vector<Refusal> cases{
        {"Empty", {}, Result::NotBmp},
        {"PngSignature", {png::kSignature.begin(), png::kSignature.end()}, Result::NotBmp},
        {"OnlyTheSignature", {'B', 'M'}, Result::BadHeader},
        {"HeaderCutShort", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), Result::BadHeader},
        {"HeaderSize66", with(small24(), [](BmpFields& s) { s.headerSize = 66; }), Result::BadHeader},
        {"HeaderSize200", with(small24(), [](BmpFields& s) { s.headerSize = 200; }), Result::BadHeader},
        {"WidthZero", with(small24(), [](BmpFields& s) { s.width = 0; }), Result::BadHeader},
        {"WidthNegative", with(small24(), [](BmpFields& s) { s.width = -2; }), Result::BadHeader},
        {"WidthIntMin", with(small24(), [](BmpFields& s) { s.width = INT_MIN; }), Result::BadHeader},
        {"HeightZero", with(small24(), [](BmpFields& s) { s.height = 0; }), Result::BadHeader},
        {"Width16385", with(small24(), [](BmpFields& s) { s.width = 16385; }), Result::TooLarge},
        {"Height16385", with(small24(), [](BmpFields& s) { s.height = 16385; }), Result::TooLarge},
        {"TopDownHeight16385", with(small24(), [](BmpFields& s) { s.height = -16385; }), Result::TooLarge},
        {"HeightIntMin", with(small24(), [](BmpFields& s) { s.height = INT_MIN; }), Result::TooLarge},
        {"HeightIntMax", with(small24(), [](BmpFields& s) { s.height = INT_MAX; }), Result::TooLarge},
        {"ThreeMillionWide",
            with(small24(),
                [](BmpFields& s) {
                    s.width = 3000000;
                    s.height = 2000000;
                }),
            Result::TooLarge},
        {"Os2CoreWidth16385",
            with(small24(),
                [](BmpFields& s) {
                    // The 12-byte OS/2 header stores its sides as unsigned 16-bit numbers, so
                    // 16385 fits in the field and the side limit has to catch it.
                    s.headerSize = 12;
                    s.width = 16385;
                }),
            Result::TooLarge},
        {"PlanesZero", with(small24(), [](BmpFields& s) { s.planes = 0; }), Result::BadHeader},
        {"BitsPerPixelZero", with(small24(), [](BmpFields& s) { s.bitsPerPixel = 0; }), Result::BadHeader},
        {"BitsPerPixel7", with(small24(), [](BmpFields& s) { s.bitsPerPixel = 7; }), Result::BadHeader},
        {"Rle8At4Bits",
            with(small24(),
                [](BmpFields& s) {
                    // Compression 1 is RLE for 8-bit pixels, so its depth has to agree; 4-bit RLE
                    // is compression 2.
                    s.bitsPerPixel = 4;
                    s.compression = 1;
                }),
            Result::BadHeader},
        {"BitfieldsAt24Bits",
            with(small24(),
                [](BmpFields& s) {
                    // The masks themselves are well formed, which leaves the 24-bit depth as the
                    // reason for the refusal.
                    s.compression = 3;
                    s.masks = {0xFF, 0xFF00, 0xFF0000};
                }),
            Result::BadHeader},
        {"UnknownCompression", with(small24(), [](BmpFields& s) { s.compression = 99; }), Result::Unsupported},
        {"CmykCompression", with(small24(), [](BmpFields& s) { s.compression = 11; }), Result::Unsupported},
        {"PixelOffsetPastEnd", with(small24(), [](BmpFields& s) { s.pixelOffset = 100000; }), Result::BadHeader},
        {"PixelOffsetAtEnd", with(small24(), [](BmpFields& s) { s.pixelOffset = 54 + 16; }), Result::BadHeader},
        {"PixelOffsetInsideHeader", with(small24(), [](BmpFields& s) { s.pixelOffset = 20; }), Result::BadHeader},
        {"PixelOffsetHuge", with(small24(), [](BmpFields& s) { s.pixelOffset = 0xFFFFFFF0u; }), Result::BadHeader},
        {"MasksPastEnd",
            [] {
                BmpFields s = small24();
                s.bitsPerPixel = 16;
                s.compression = 3;
                std::vector<std::uint8_t> bytes = buildBmp(s);
                // The headers end at byte 54 and three 4-byte masks would reach byte 66. Cutting
                // at 60 leaves one and a half of them.
                bytes.resize(60);
                return bytes;
            }(),
            Result::BadHeader},
        {"PaletteAndPixelsPastEnd",
            [] {
                BmpFields s;
                s.bitsPerPixel = 8;
                s.coloursUsed = 256;
                s.pixelOffset = 54 + 1024;
                s.pixels = {0};
                return buildBmp(s); // a 56-byte file claiming a 1024-byte palette
            }(),
            Result::BadHeader},
    };
    // BA opens an OS/2 bitmap array rather than a single bitmap, and the rest of the file is still
    // the valid baseline, so only the signature can cause this result.
    cases.push_back({"NotBm", patched(good, 0, {'B', 'A'}), Result::NotBmp});
    return cases;
}

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class BmpRefuses : public ::testing::TestWithParam<Refusal> { };

// Only decodeDetailed gives a reason; the other two entry points return an empty optional, so they
// are checked just for refusing the same bytes.
TEST_P(BmpRefuses, WithItsReason)
{
    const Refusal& c = GetParam();
    EXPECT_EQ(decodeResult(c.bytes), c.expected);
    EXPECT_FALSE(decodeImage(c.bytes).has_value());
    EXPECT_FALSE(decodeFitted(c.bytes, 32, 32).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, BmpRefuses, ::testing::ValuesIn(refusals()), [](const auto& info) { return info.param.name; });

// ---- Files that decode, pixel by pixel ----

struct Decoding {
    std::string name;
    std::vector<std::uint8_t> bytes;
    // Top row first, whichever order the file stores its rows in.
    std::vector<std::string> picture;
};

std::vector<Decoding> decodings()
{
    // Palette entry 0 is red throughout, so a pixel the file does not supply
    // shows as R, and black (K) marks an index past the palette.
    const std::vector<Colour> palette{kRed, kGreen, clBlue, clWhite};
    std::vector<Decoding> cases;

    {
        BmpFields s;
        s.width = 2;
        s.height = -2;
        // Pixels are stored as B, G, R, so 0, 0, 255 is red. Each row holds 6 bytes of pixels and
        // 2 of padding. The same bytes serve both cases below: a negative height puts the first
        // stored row on top, a positive one at the bottom.
        s.pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
        cases.push_back({"TopDown24", buildBmp(s), {"RG", "BW"}});
        s.height = 2;
        cases.push_back({"BottomUp24", buildBmp(s), {"BW", "RG"}});
    }
    {
        BmpFields s;
        s.width = 2;
        s.height = 2;
        s.pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0}; // the second row: one whole pixel and one byte
        // The first 8 bytes are the bottom row, RG. The 4 left over give one blue pixel and a lone
        // byte, and an incomplete pixel is black here because there is no palette entry 0 to fall
        // back on.
        cases.push_back({"Truncated24FillsBlack", buildBmp(s), {"BK", "RG"}});
    }
    {
        BmpFields s;
        s.width = 3;
        s.height = 2;
        s.bitsPerPixel = 8;
        s.palette = palette;
        // Three indexes pad to a 4-byte row, so 1, 2, 3, 0 is the bottom row GBW. The top row has
        // a single index, 3, and its two missing pixels take entry 0.
        s.pixels = {1, 2, 3, 0, 3};
        cases.push_back({"Truncated8FillsIndex0", buildBmp(s), {"WRR", "GBW"}});
    }
    {
        BmpFields s;
        s.width = 4;
        s.height = 1;
        s.bitsPerPixel = 8;
        // The header claims 256 colours but two are stored. Indexes 2 and 255 must come out black,
        // not as colours read from the pixel bytes that follow the palette.
        s.coloursUsed = 256;
        s.palette = {kRed, kGreen};
        s.pixels = {0, 1, 2, 255};
        cases.push_back({"PaletteClippedAtPixels", buildBmp(s), {"RGKK"}});
        s.coloursUsed = 0;
        s.palette = {kRed, kGreen, clBlue};
        // Blue is stored as entry 2, yet the header says only two colours are in use, so index 2
        // counts as past the palette. The pixels are still 0, 1, 2, 255 from the case above.
        s.coloursUsed = 2;
        cases.push_back({"IndexPastColoursUsed", buildBmp(s), {"RGKK"}});
    }
    {
        BmpFields s;
        // A 12-byte header goes with palette entries of three bytes instead of four. Reading four
        // would shift the second colour and spoil the white pixel in the middle.
        s.headerSize = 12;
        s.width = 3;
        s.height = 1;
        s.bitsPerPixel = 1;
        s.palette = {kRed, clWhite};
        s.pixels = {0b01000000, 0, 0, 0};
        cases.push_back({"Os2CoreThreeBytePalette", buildBmp(s), {"RWR"}});
    }
    {
        BmpFields s;
        s.width = 5;
        s.height = 1;
        s.bitsPerPixel = 2;
        s.palette = palette;
        // The leftmost pixel sits in the highest bits: 00 01 10 11 gives R, G, B, W, and the fifth
        // pixel comes from the top two bits of the next byte. The last two bytes only pad the row.
        s.pixels = {0b00011011, 0b01000000, 0, 0};
        cases.push_back({"TwoBitsPerPixel", buildBmp(s), {"RGBWG"}});
    }
    {
        // Each channel is scaled as value * 255 / max, so a full channel is
        // 255 at every mask width.
        BmpFields s;
        s.width = 3;
        s.height = 1;
        s.bitsPerPixel = 16;
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
        // The fourth value is padding, not a pixel: 3 * 2 = 6 bytes round up to 8.
        s.pixels = stored16({0xFFFF, 0xF800, 0x001F, 0});
        cases.push_back({"Rgb565WhiteIs255", buildBmp(s), {"WRB"}});
        s.bitsPerPixel = 32;
        s.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
        s.pixels = stored32({0x3FFFFFFF, 0x3FF00000, 0x000FFC00});
        cases.push_back({"TenBitMasks", buildBmp(s), {"WRG"}});
        // Masks of very different widths share a pixel. In 0xC0000000 both one-bit channels are 1,
        // and 1 * 255 / 1 = 255 for red and green with no blue gives yellow.
        s.masks = {0x80000000, 0x40000000, 0x0000FFFF};
        s.pixels = stored32({0xC0000000, 0x40000000, 0x0000FFFF});
        cases.push_back({"OneAndSixteenBitMasks", buildBmp(s), {"YGB"}});
        // An empty mask has a maximum of 0, by which value * 255 / max can't divide, so such a
        // channel has to be treated as 0. The pixels are those of the previous case and would
        // otherwise show colours.
        s.masks = {0, 0, 0};
        cases.push_back({"EmptyMasksAreBlack", buildBmp(s), {"KKK"}});
    }
    {
        // Bottom-up: the first stored line is the bottom row. A delta and
        // the end-of-line and end-of-picture codes leave pixels to index 0.
        BmpFields s;
        s.width = 4;
        s.height = 3;
        s.bitsPerPixel = 8;
        s.compression = 1;
        s.palette = palette;
        // Traced in pairs: 2, 1 draws GG at the left of the bottom row; 0, 2, 1, 1 moves one right
        // and one up, from x 2 to x 3; 1, 2 draws a single B there; 0, 0 ends the line and 0, 1
        // the picture. The top row is never touched and stays at entry 0.
        s.pixels = {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 1};
        cases.push_back({"Rle8SkipsReadIndex0", buildBmp(s), {"RRRR", "RRRB", "GGRR"}});
        s.height = -3;
        cases.push_back({"Rle8TopDown", buildBmp(s), {"GGRR", "RRRB", "RRRR"}});
        s.height = 2;
        // A run of six in a row of four is cut at the edge, not wrapped: the two extra pixels are
        // dropped and the next line starts with B after the end-of-line code.
        s.pixels = {6, 1, 0, 0, 1, 2, 0, 1};
        cases.push_back({"Rle8RunStopsAtRowEnd", buildBmp(s), {"BRRR", "GGGG"}});
        // A literal of three indexes is followed by a pad byte to keep the codes on even offsets.
        // If the pad were not skipped, the pairs would shift to 0, 0 and 0, 1, ending the picture
        // before the W in the upper row is drawn.
        s.pixels = {0, 3, 1, 2, 3, 0, 0, 0, 1, 3};
        cases.push_back({"Rle8OddLiteralIsPadded", buildBmp(s), {"WRRR", "GBWR"}});
        // The literal promises four indexes and the data ends after two. Those two are kept and
        // the rest of the picture falls back to entry 0, with the decode still reported as Ok.
        s.pixels = {0, 4, 1, 2};
        cases.push_back({"Rle8CutInsideALiteral", buildBmp(s), {"RRRR", "GBRR"}});
        // The delta lands far outside a 4 x 2 picture, so the run of three that follows has
        // nowhere to go. The file still opens, with each pixel at entry 0.
        s.pixels = {0, 2, 200, 200, 3, 1};
        cases.push_back({"Rle8DeltaPastTheEdge", buildBmp(s), {"RRRR", "RRRR"}});
    }
    {
        BmpFields s;
        s.width = 5;
        s.height = 2;
        s.bitsPerPixel = 4;
        s.compression = 2;
        s.palette = palette;
        // A 4-bit run alternates the two halves of its byte: 5, 0x12 gives indexes 1, 2, 1, 2, 1.
        // The literal 0, 3 takes 2, 1, 2 from 0x21, 0x20 and ignores the last half byte; its two
        // bytes are already even, so no pad follows.
        s.pixels = {5, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1};
        cases.push_back({"Rle4RunsAndLiterals", buildBmp(s), {"BGBRR", "GBGBG"}});
    }
    {
        // OS/2's 24-bit RLE in a 64-byte OS/2 header: runs carry B, G, R.
        BmpFields s;
        s.headerSize = 64;
        s.width = 3;
        s.height = 1;
        s.compression = 4;
        // The run draws two red pixels. The literal then promises three pixels, 9 bytes, but only
        // 5 remain: the first is a whole blue pixel that fills the row, and the cut one is
        // dropped.
        s.pixels = {2, 0, 0, 255, 0, 3, 255, 0, 0, 0, 0};
        cases.push_back({"Rle24RunAndCutLiteral", buildBmp(s), {"RRB"}});
    }
    return cases;
}

void PrintTo(const Decoding& c, std::ostream* out) { *out << c.name; }

class BmpDecodes : public ::testing::TestWithParam<Decoding> { };

TEST_P(BmpDecodes, AsDrawn)
{
    // The sink's own faults are reported next to the picture, so a decode that draws correctly can
    // still fail for how it delivered its rows.
    const Decoding& c = GetParam();
    CheckingSink sink;
    ASSERT_EQ(decodeDetailed(c.bytes, sink), Result::Ok);
    for (const std::string& fault : sink.faultsAfterSuccess())
        ADD_FAILURE() << fault;
    EXPECT_EQ(draw(sink.image()), c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, BmpDecodes, ::testing::ValuesIn(decodings()), [](const auto& info) { return info.param.name; });

// 0x8410 in 5-6-5 is 16/31, 32/63, 16/31: 132, 130, 132, not the shifted
// 128, 128, 128.
TEST(BmpDecode, Rgb565MidGreyScalesExactly)
{
    BmpFields s;
    s.width = 1;
    s.height = 1;
    s.bitsPerPixel = 16;
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = stored16({0x8410, 0});
    const std::optional<Image> image = decodeImage(buildBmp(s));
    ASSERT_TRUE(image.has_value());
    // 16 * 255 / 31 is 131.6 and 32 * 255 / 63 is 129.5, so the expected values also require
    // rounding to nearest; cutting off the fraction would give 131 and 129.
    EXPECT_EQ(image->pixels[0], rgb(132, 130, 132));
}

// ---- Sizes ----

TEST(BmpDecode, OpensTheLargestSideAllowed)
{
    // A 1-bit 16384 x 16384 picture, white left half and black right half:
    // 32 MiB of pixels that must stream through the fitter a row at a time.
    BmpFields s;
    s.width = kMaxSide;
    s.height = kMaxSide;
    s.bitsPerPixel = 1;
    s.palette = {clWhite, clBlack};
    // One bit a pixel makes 2048 bytes a row, already a multiple of four. The first 1024 stay 0,
    // which is white, and the rest are set to 0xFF, black.
    std::vector<std::uint8_t> row(kMaxSide / 8, 0);
    std::fill(row.begin() + kMaxSide / 16, row.end(), 0xFF);
    for (int y = 0; y < kMaxSide; ++y)
        s.pixels.insert(s.pixels.end(), row.begin(), row.end());
    const std::optional<std::vector<Colour>> fitted = decodeFitted(buildBmp(s), 32, 32);
    ASSERT_TRUE(fitted.has_value());
    for (int y = 0; y < 32; ++y) {
        // Each target pixel covers 512 x 512 source pixels, and the colour edge at x 8192 falls
        // exactly between target columns 15 and 16. No target pixel mixes the colours, so the
        // comparison can be exact.
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ((*fitted)[static_cast<std::size_t>(y * 32 + x)], x < 16 ? clWhite : clBlack) << x << "," << y;
    }
}

TEST(BmpDecode, ATinyRleFileDeclaringTheLargestSizeFillsIt)
{
    BmpFields s;
    s.width = kMaxSide;
    s.height = kMaxSide;
    s.bitsPerPixel = 8;
    s.compression = 1;
    s.palette = {kGreen};
    // The data is just the end-of-picture code, so each pixel comes from palette entry 0, which is
    // green.
    s.pixels = {0, 1};
    const std::vector<std::uint8_t> bytes = buildBmp(s);
    ASSERT_LT(bytes.size(), 100u);
    const std::optional<std::vector<Colour>> fitted = decodeFitted(bytes, 32, 32);
    ASSERT_TRUE(fitted.has_value());
    EXPECT_EQ(*fitted, std::vector<Colour>(32 * 32, kGreen));
    EXPECT_FALSE(decodeImage(bytes).has_value()) << "decodeImage must refuse to hold 1 GiB";
}

// ---- Fitting into 32 x 32 ----

BmpFields picture24(int width, int height, const std::vector<Colour>& pixels)
{
    BmpFields s;
    s.width = width;
    s.height = height;
    // Rounds the row up to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15 + 3)
    // / 4 * 4 = 16.
    const std::size_t rowBytes = static_cast<std::size_t>(width * 3 + 3) / 4 * 4;
    s.pixels.assign(rowBytes * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // The input is top row first and the positive height means bottom row first, so row y is
        // written height - 1 - y rows into the data.
        std::uint8_t* row = s.pixels.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const Colour c = pixels[static_cast<std::size_t>(y * width + x)];
            row[3 * x] = blueOf(c);
            row[3 * x + 1] = greenOf(c);
            row[3 * x + 2] = redOf(c);
        }
    }
    return s;
}

std::vector<Colour> randomPixels(int count)
{
    // The fixed seed gives the same pixels on each run, so a failure can be repeated. The mask
    // keeps a colour to its three 8-bit channels.
    std::mt19937 random(12345);
    std::vector<Colour> pixels(static_cast<std::size_t>(count));
    for (Colour& c : pixels)
        c = random() & 0xFFFFFFu;
    return pixels;
}

TEST(BmpFit, A64x64PictureOpensAsIts2x2AndReduction)
{
    const std::vector<Colour> source = randomPixels(64 * 64);
    const std::optional<std::vector<Colour>> fitted = decodeFitted(buildBmp(picture24(64, 64, source)), 32, 32);
    ASSERT_TRUE(fitted.has_value());
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const auto at = [&](int sx, int sy) { return source[static_cast<std::size_t>(sy * 64 + sx)]; };
            // Shrinking combines source pixels with a bitwise AND, not an average: one black pixel
            // among the four makes the result black, and white leaves the others unchanged. Random
            // colours would expose averaging or picking a single pixel.
            const Colour expected =
                at(2 * x, 2 * y) & at(2 * x + 1, 2 * y) & at(2 * x, 2 * y + 1) & at(2 * x + 1, 2 * y + 1);
            ASSERT_EQ((*fitted)[static_cast<std::size_t>(y * 32 + x)], expected) << x << "," << y;
        }
    }
}

TEST(BmpFit, A16x16PictureOpensWithEveryPixelDoubled)
{
    const std::vector<Colour> source = randomPixels(16 * 16);
    const std::optional<std::vector<Colour>> fitted = decodeFitted(buildBmp(picture24(16, 16, source)), 32, 32);
    ASSERT_TRUE(fitted.has_value());
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Enlarging only repeats pixels: target columns 0 and 1 both read source column 0, 30
            // and 31 read column 15, and rows work the same way.
            ASSERT_EQ(
                (*fitted)[static_cast<std::size_t>(y * 32 + x)], source[static_cast<std::size_t>((y / 2) * 16 + x / 2)])
                << x << "," << y;
        }
    }
}

TEST(BmpFit, RefusesAnEmptyTarget)
{
    // The file itself is valid, so the target size alone must cause the refusal, for a negative
    // side as well as for zero.
    const std::vector<std::uint8_t> bytes = buildBmp(small24());
    EXPECT_FALSE(decodeFitted(bytes, 0, 32).has_value());
    EXPECT_FALSE(decodeFitted(bytes, 32, -1).has_value());
}

// ---- Embedded PNG and JPEG ----

std::vector<std::uint8_t> encodedWithQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

// Wraps a payload in a 124-byte header, with compression 5 for PNG and 4 for JPEG. The header size
// matters, since 4 in a 64-byte header means 24-bit RLE. The depth is 0 because the payload
// carries its own format.
std::vector<std::uint8_t> withPayload(std::uint32_t compression, std::vector<std::uint8_t> payload)
{
    BmpFields s;
    s.headerSize = 124;
    s.width = 3;
    s.height = 2;
    s.bitsPerPixel = 0;
    s.compression = compression;
    s.pixels = std::move(payload);
    return buildBmp(s);
}

std::vector<std::uint8_t> pngDeclaring(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> png(png::kSignature.begin(), png::kSignature.end());
    png.insert(png.end(), {0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    appendBe32(png, width);
    appendBe32(png, height);
    png.insert(png.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
    return png;
}

// An APP0 segment comes before the frame header, so the size can be found only by stepping over a
// segment by its length. The frame stores height before width, high byte first.
std::vector<std::uint8_t> jpegDeclaring(std::uint16_t width, std::uint16_t height)
{
    return {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, static_cast<std::uint8_t>(height >> 8),
        static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1,
        1, 0x11, 0};
}

TEST(BmpEmbedded, PngAndJpegPayloadsGoToTheEmbeddedDecoder)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(2, 1, qRgb(0, 0, 255));
    const std::optional<Image> png = decodeImage(withPayload(5, encodedWithQt(image, "PNG")), decodeEmbedded);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(draw(*png), (std::vector<std::string>{"RWW", "WWB"}));

    // JPEG is lossy, and draw() needs exact colours to find a letter, so this half uses a plain
    // white picture rather than the coloured corners.
    image.fill(Qt::white);
    const std::optional<Image> jpeg = decodeImage(withPayload(4, encodedWithQt(image, "JPEG")), decodeEmbedded);
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(draw(*jpeg), (std::vector<std::string>{"WWW", "WWW"}));
}

TEST(BmpEmbedded, OversizedOrBrokenPayloadsNeverReachTheDecoder)
{
    int calls = 0;
    const EmbeddedDecoder counting = [&](std::span<const std::uint8_t>, RowSink&) {
        ++calls;
        return false;
    };
    // Each payload must be judged from its own declared size or structure before the decoder is
    // called. A 4000 x 4000 PNG has allowed sides but too many pixels, and the overlong JPEG
    // segment claims 0x4000 bytes in a payload of six.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Result expected;
    } cases[] = {
        {"png 16385 wide", withPayload(5, pngDeclaring(16385, 1)), Result::TooLarge},
        {"png over the pixel limit", withPayload(5, pngDeclaring(4000, 4000)), Result::TooLarge},
        {"png 0 high", withPayload(5, pngDeclaring(1, 0)), Result::BadPayload},
        {"jpeg 16384 square", withPayload(4, jpegDeclaring(16384, 16384)), Result::TooLarge},
        {"jpeg with no frame", withPayload(4, {0xFF, 0xD8, 0xFF, 0xD9}), Result::BadPayload},
        {"jpeg with a segment past the end", withPayload(4, {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0}), Result::BadPayload},
        {"png marked as jpeg", withPayload(4, pngDeclaring(3, 2)), Result::BadPayload},
        {"garbage", withPayload(5, {1, 2, 3, 4, 5, 6, 7, 8}), Result::BadPayload},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeResult(c.bytes, counting), c.expected) << c.name;
    // The check on results alone would not prove this: the stub returns false, so a payload handed
    // to it could also end as BadPayload.
    EXPECT_EQ(calls, 0);

    EXPECT_EQ(decodeResult(withPayload(5, pngDeclaring(3, 2))), Result::Unsupported) << "no decoder plugged in";
    // A decoder that is reached and fails gives BadPayload, unlike having no decoder at all, which
    // gives Unsupported.
    EXPECT_EQ(decodeResult(withPayload(5, pngDeclaring(3, 2)), counting), Result::BadPayload);
    EXPECT_EQ(calls, 1);
}

TEST(BmpEmbedded, AMisbehavingDecoderStillYieldsEachRowOnce)
{
    const EmbeddedDecoder sloppy = [](std::span<const std::uint8_t>, RowSink& sink) {
        if (!sink.begin(3, 4))
            return false;
        const std::vector<Colour> red(3, kRed);
        const std::vector<Colour> green(3, kGreen);
        const std::vector<Colour> shortRow(2, clBlue);
        // Row 0 arrives twice and the first copy wins. Rows -1 and 4 lie outside the four rows and
        // are dropped, the two-pixel row 1 is rejected whole, and row 3 never comes; rows 1 and 3
        // end up black. The late second begin must not resize the picture.
        sink.row(0, red);
        sink.row(0, green);
        sink.row(-1, red);
        sink.row(4, red);
        sink.row(1, shortRow);
        sink.row(2, green);
        sink.begin(100, 100);
        return true;
    };
    CheckingSink sink;
    ASSERT_EQ(decodeDetailed(withPayload(5, pngDeclaring(3, 4)), sink, sloppy), Result::Ok);
    for (const std::string& fault : sink.faultsAfterSuccess())
        ADD_FAILURE() << fault;
    EXPECT_EQ(draw(sink.image()), (std::vector<std::string>{"RRR", "KKK", "GGG", "KKK"}));

    // The payload declares 3 x 4 and passes the early check, but the decoder then announces a far
    // larger picture. The limit has to hold at begin as well, since a decoder need not agree with
    // the declared size.
    const EmbeddedDecoder huge = [](std::span<const std::uint8_t>, RowSink& sink) {
        return sink.begin(kMaxSide, kMaxSide);
    };
    EXPECT_EQ(decodeResult(withPayload(5, pngDeclaring(3, 4)), huge), Result::TooLarge);
}

// ---- Huffman 1D against an independent encoder ----

bool haveImageMagick() { return fs::exists("/usr/bin/convert"); }

// A file that can't be opened gives an empty vector, so callers check for that before using the
// bytes.
std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects the standard output of a shell command. The exit status is not reported: a failed start
// gives no bytes, and callers compare the length with what they expect.
std::vector<std::uint8_t> runToBytes(const std::string& command)
{
    std::vector<std::uint8_t> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<std::uint8_t, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    pclose(pipe);
    return out;
}

// Owns a fresh directory for one test and deletes it with its contents on leaving scope, also when
// an assertion returns early. If it can't be created the path stays empty, so tests assert on that
// before writing.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "tesmora-bmp-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempDir()
    {
        // The overload taking an error code keeps a failed clean-up from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

TEST(BmpHuffman, DecodesEveryRunLengthAsImageMagickEncodesIt)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "/usr/bin/convert not installed";
    // Rows of alternating white and black runs whose lengths walk through
    // every terminating code and make-up code, then the same with the
    // colours swapped so each code is met in both tables.
    constexpr int width = 2600;
    std::vector<int> lengths;
    for (int run = 0; run < 64; ++run)
        lengths.push_back(run);
    for (int makeup = 64; makeup <= 2560; makeup += 64) {
        lengths.push_back(makeup);
        // A multiple of 64 is coded as a make-up code followed by the terminating code for 0;
        // adding 37 pairs the make-up code with a non-zero one. The longest, 2597, still fits in a
        // row of 2600.
        lengths.push_back(makeup + 37);
    }
    std::vector<std::vector<bool>> rows; // true is black
    for (bool startBlack : {false, true}) {
        std::size_t next = 0;
        while (next < lengths.size()) {
            std::vector<bool> row;
            bool black = startBlack;
            while (static_cast<int>(row.size()) < width) {
                // A run is cut to the space left in its row, and once the list is used up runs of
                // 5 fill the last row. A run of 0 adds no pixels but still flips the colour.
                const int run =
                    std::min(next < lengths.size() ? lengths[next++] : 5, width - static_cast<int>(row.size()));
                row.insert(row.end(), static_cast<std::size_t>(run), black);
                black = !black;
            }
            rows.push_back(row);
        }
    }

    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    {
        // The inner block closes the stream, so the whole picture is on disk before convert reads
        // it.
        std::ofstream pbm(dir.path() / "runs.pbm", std::ios::binary);
        pbm << "P4\n" << width << " " << rows.size() << "\n";
        for (const std::vector<bool>& row : rows) {
            for (int x = 0; x < width; x += 8) {
                unsigned byte = 0;
                // PBM packs eight pixels to a byte, leftmost in the highest bit, with 1 for black.
                // A row of 2600 pixels is 325 whole bytes.
                for (int bit = 0; bit < 8; ++bit)
                    byte = (byte << 1) | ((x + bit < width && row[static_cast<std::size_t>(x + bit)]) ? 1u : 0u);
                pbm.put(static_cast<char>(byte));
            }
        }
    }
    const std::string command =
        "/usr/bin/convert '" + (dir.path() / "runs.pbm").string() + "' 'fax:" + (dir.path() / "runs.g3").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::uint8_t> g3 = readFile(dir.path() / "runs.g3");
    ASSERT_FALSE(g3.empty());

    BmpFields s;
    // The 64-byte header is what makes compression 3 at one bit a pixel mean Huffman; with other
    // headers it stands for bit fields.
    s.headerSize = 64;
    s.width = width;
    s.height = -static_cast<int>(rows.size()); // the fax stream starts at the top
    s.bitsPerPixel = 1;
    s.compression = 3;
    // White runs decode to index 0 and black runs to index 1, so the palette order decides whether
    // the picture comes out inverted.
    s.palette = {clWhite, clBlack};
    s.pixels = g3;
    const std::optional<Image> image = decodeImage(buildBmp(s));
    ASSERT_TRUE(image.has_value());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            ASSERT_EQ(image->pixels[y * width + x], rows[y][x] ? clBlack : clWhite) << "row " << y << " x " << x;
        }
    }
}

// ---- Writing ----

Surface patternSurface(int width, int height)
{
    Surface surface(width, height);
    // Seeded with a constant, so each size gets the same picture on each run and a mismatch can be
    // traced again.
    std::mt19937 random(99);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            surface.SetPixel(x, y, random() & 0xFFFFFFu);
    }
    return surface;
}

TEST(BmpEncode, WritesA24BitBottomUpFileWithA40ByteHeader)
{
    const Surface surface = patternSurface(32, 32);
    const std::vector<std::uint8_t> bytes = encode(surface);
    // A row of 32 pixels takes 96 bytes and needs no padding, so the file is 54 + 3072 = 3126
    // bytes.
    ASSERT_EQ(bytes.size(), 54u + 32 * 96);
    const auto u16 = [&](std::size_t at) { return le16(bytes, at); };
    const auto u32 = [&](std::size_t at) { return le32(bytes, at); };
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Offsets below 14 belong to the file header: the file size at 2 and the start of the pixels
    // at 10. From 14 on come the header size, width, height, planes, depth, compression and the
    // size of the pixel data.
    EXPECT_EQ(u32(2), bytes.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 32u);
    EXPECT_EQ(u32(22), 32u) << "positive height: bottom row first";
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 24);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 32u * 96);
    // The first stored pixel must be the left end of row 31, in B, G, R order, which ties the
    // positive height to how the rows are really laid out.
    const Colour bottomLeft = surface.GetPixel(0, 31);
    EXPECT_EQ(bytes[54], blueOf(bottomLeft));
    EXPECT_EQ(bytes[55], greenOf(bottomLeft));
    EXPECT_EQ(bytes[56], redOf(bottomLeft));
}

class BmpRoundTrip : public ::testing::TestWithParam<std::pair<int, int>> { };

// Our reader alone could share a mistake with our writer, such as swapped channels, and still read
// the file back unchanged; ImageMagick serves as the independent check.
TEST_P(BmpRoundTrip, ReadsBackIdenticallyInOurReaderAndImageMagick)
{
    const auto [width, height] = GetParam();
    const Surface surface = patternSurface(width, height);
    const std::vector<std::uint8_t> bytes = encode(surface);
    const std::vector<Colour> expected(surface.pixels().begin(), surface.pixels().end());

    const std::optional<Image> ours = decodeImage(bytes);
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(ours->width, width);
    EXPECT_EQ(ours->height, height);
    EXPECT_TRUE(ours->pixels == expected);

    if (!haveImageMagick())
        GTEST_SKIP() << "/usr/bin/convert not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "written.bmp";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before convert opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The raw output has three bytes a pixel in R, G, B order, top row first and without row
    // padding, so its length must be exactly three times the pixel count.
    const std::vector<std::uint8_t> theirs = runToBytes("/usr/bin/convert '" + file.string() + "' -depth 8 rgb:-");
    ASSERT_EQ(theirs.size(), expected.size() * 3);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(rgb(theirs[3 * i], theirs[3 * i + 1], theirs[3 * i + 2]), expected[i]) << "pixel " << i;
    }
}

// The widths vary the row padding: 32 needs none, 5 and 1 need one byte (15 to 16 and 3 to 4), and
// 7 needs three (21 to 24).
INSTANTIATE_TEST_SUITE_P(Sizes, BmpRoundTrip,
    ::testing::Values(std::pair{32, 32}, std::pair{5, 3}, std::pair{1, 1}, std::pair{7, 2}),
    [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

} // namespace
} // namespace tesmora::bmp::testing
