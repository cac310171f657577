// PNG and ICO files in and out: our encoders read back by ImageMagick and by
// readFitted, icon and cursor files made byte by byte, and files made to
// break the readers.

#include "formats/bmp.h"
#include "formats/olive_alpha.h"
#include "formats/qt/picture_file.h"
#include "tests/support/crafted_payloads.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace tesmora::picture {
namespace {

using bmp::testing::append;
using bmp::testing::Bytes;
using bmp::testing::pngChunk;
using bmp::testing::pngHeader;

constexpr int kSide = 32;
constexpr char kConvert[] = "/usr/bin/convert";

// Empty when readFitted refuses the file. The source lives only within this call, so the bytes
// outlast it.
std::optional<std::vector<Colour>> read(const Bytes& bytes)
{
    MemorySource source(bytes);
    return readFitted(source, kSide, kSide);
}

std::vector<Colour> pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

// What Open makes of the same picture saved as a BMP, olive where it is
// transparent: icons and PNGs are fitted exactly as BMPs are.
std::vector<Colour> fittedAsBmp(const Surface& s) { return *bmp::decodeFitted(bmp::encode(s), kSide, kSide); }

Surface surfaceOf(int width, int height, const std::function<Colour(int, int)>& colour)
{
    Surface s(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            s.SetPixel(x, y, colour(x, y));
    }
    return s;
}

// Colours the encoders must keep apart from olive: one step away in each
// channel.
Colour nearOlive(int x, int y)
{
    // The index moves by one a column and by two a row, so olive falls on columns 3, 7, 11 of even
    // rows and on 1, 5, 9 of odd ones, with a near-olive colour on either side.
    constexpr Colour near[] = {rgb(128, 128, 1), rgb(127, 128, 0), rgb(128, 129, 0), clOlive};
    return near[(x + 2 * y) % 4];
}

struct RoundTrip {
    std::string name;
    std::function<Colour(int, int)> colour;
};

void PrintTo(const RoundTrip& r, std::ostream* out) { *out << r.name; }

std::vector<RoundTrip> roundTrips()
{
    return {
        {"AllOlive", [](int, int) { return clOlive; }},
        {"NoOlive",
            [](int x, int y) { return rgb(static_cast<std::uint8_t>(8 * x), static_cast<std::uint8_t>(8 * y), 77); }},
        {"OliveChecker",
            [](int x, int y) { return (x + y) % 2 == 0 ? clOlive : rgb(static_cast<std::uint8_t>(x * 7), 200, 13); }},
        {"NearOlive", nearOlive},
        {"BlackWhiteAndOliveFrame",
            [](int x, int y) {
                // The outermost ring is olive. Inside it the diagonal goes with the white half, as
                // x < y is false there.
                if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1)
                    return clOlive;
                return x < y ? clBlack : clWhite;
            }},
    };
}

class TempFile {
public:
    // Only the path is made here; the file appears with write(). The process id keeps test
    // processes running side by side apart, and the name must do so within one process.
    explicit TempFile(const std::string& name) :
        m_path(std::filesystem::temp_directory_path() / ("tesmora_" + std::to_string(getpid()) + "_" + name))
    {
    }
    // Removing a path that was never written does nothing, so an object without a write() is fine.
    ~TempFile() { std::filesystem::remove(m_path); }
    // A copy would share the path, and the first of the two destroyed would delete the file under
    // the other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string write(const Bytes& bytes) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before another program is given the path.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return m_path.string();
    }

private:
    std::filesystem::path m_path;
};

// ImageMagick's RGBA bytes of the file, or nothing when it cannot read it.
std::optional<Bytes> rgbaByImageMagick(const std::string& path)
{
    // The quotes keep the shell from treating the brackets of a "[0]" suffix as a file name
    // pattern. Errors go to /dev/null, so failure shows only in the exit status.
    const std::string command = std::string(kConvert) + " '" + path + "' rgba:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    Bytes out;
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    // The output is read to its end before pclose waits for the command; a command still writing
    // into a pipe nobody empties could not finish normally.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // A failing status discards whatever was read, so a partial picture is not taken for a whole
    // one.
    if (pclose(pipe) != 0)
        return std::nullopt;
    return out;
}

class PictureRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTrip, Format>> { };

TEST_P(PictureRoundTrip, ReadsBackPixelForPixel)
{
    const auto& [trip, format] = GetParam();
    const Surface image = surfaceOf(kSide, kSide, trip.colour);
    const std::optional<std::vector<Colour>> back = read(encode(image, format));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, pixelsOf(image));
}

TEST_P(PictureRoundTrip, ImageMagickSeesOliveAsTransparentAndTheRestExact)
{
    if (!std::filesystem::exists(kConvert))
        GTEST_SKIP() << kConvert << " is missing: ImageMagick is not installed";
    const auto& [trip, format] = GetParam();
    const Surface image = surfaceOf(kSide, kSide, trip.colour);
    // The extension tells ImageMagick the format, and it also gives the PNG and the icon of one
    // trip different file names.
    const TempFile file(trip.name + (format == Format::Png ? ".png" : ".ico"));
    // An icon holds the image's enlargements too; its first entry is the
    // image as drawn.
    const std::string path = file.write(encode(image, format));
    const std::optional<Bytes> rgba = rgbaByImageMagick(format == Format::Ico ? path + "[0]" : path);
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->size(), std::size_t{kSide} * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t* p = rgba->data() + 4 * (y * kSide + x);
            const Colour c = image.GetPixel(x, y);
            // Under full transparency only the alpha is compared, as the colour stored there is
            // not seen; elsewhere both colour and alpha must be exact.
            if (c == clOlive) {
                EXPECT_EQ(p[3], 0) << "at " << x << "," << y;
            } else {
                EXPECT_EQ(rgb(p[0], p[1], p[2]), c) << "at " << x << "," << y;
                EXPECT_EQ(p[3], 255) << "at " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PngAndIco, PictureRoundTrip,
    ::testing::Combine(::testing::ValuesIn(roundTrips()), ::testing::Values(Format::Png, Format::Ico)),
    [](const ::testing::TestParamInfo<std::tuple<RoundTrip, Format>>& info) {
        // The suffix joins picture and format, as in AllOlivePng. Both parts are needed: five
        // pictures in two formats make ten parameters, and gtest wants each name to be unique.
        return std::get<0>(info.param).name + (std::get<1>(info.param) == Format::Png ? "Png" : "Ico");
    });

// Files that ImageMagick writes from our PNG read back as the same picture.
struct Foreign {
    std::string name;
    // Put into the shell command without quotes, so that it splits into separate arguments.
    std::string options;
    std::string extension;
};

void PrintTo(const Foreign& f, std::ostream* out) { *out << f.name; }

class WrittenByImageMagick : public ::testing::TestWithParam<Foreign> { };

TEST_P(WrittenByImageMagick, ReadsBackAsThePicture)
{
    if (!std::filesystem::exists(kConvert))
        GTEST_SKIP() << kConvert << " is missing: ImageMagick is not installed";
    const Foreign& f = GetParam();
    // Few enough colours for a palette, placed so that a wrong row or
    // column shows.
    const Surface image = surfaceOf(kSide, kSide, [](int x, int y) {
        // Six reds times five greens give at most 30 colours, 31 with olive, well within a palette
        // of 256.
        return x == y || x == 3
            ? clOlive
            : rgb(static_cast<std::uint8_t>(40 * (x % 6)), static_cast<std::uint8_t>(50 * (y % 5)), 9);
    });
    const TempFile in(f.name + "_in.png");
    const TempFile out(f.name + "_out." + f.extension);
    const std::string inPath = in.write(encode(image, Format::Png));
    // An empty file is written just to get the path; the command then overwrites it, and the
    // destructor of out removes it.
    const std::string outPath = out.write({});
    // The format is named in front of the output path, so ImageMagick does not have to infer it.
    const std::string command =
        std::string(kConvert) + " '" + inPath + "' " + f.options + " '" + f.extension + ":" + outPath + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(outPath, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A refused file gives an empty optional, which equals no vector, so refusal fails here too.
    EXPECT_EQ(read(bytes), pixelsOf(image));
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenByImageMagick,
    ::testing::Values(Foreign{"IcoOfSeveralSizes", "-define icon:auto-resize=48,32,16", "ico"},
        Foreign{"Cursor", "", "cur"}, Foreign{"Png", "", "png"}, Foreign{"PaletteIco", "-type PaletteAlpha", "ico"}),
    [](const auto& info) { return info.param.name; });

TEST(PictureEncode, PngIsEightBitRgba)
{
    const Bytes png = encode(Surface(kSide, kSide, clOlive), Format::Png);
    // The signature and the IHDR chunk take 33 bytes, so the slice below lies within the file.
    ASSERT_GT(png.size(), 33u);
    // IHDR: width, height, depth 8, colour type 6.
    EXPECT_EQ(Bytes(png.begin() + 16, png.begin() + 26), (Bytes{0, 0, 0, 32, 0, 0, 0, 32, 8, 6}));
}

// Icon files made byte by byte.

enum class Mask { OnOlive, All };

// An icon DIB of the picture at bitCount bits: palette pictures get the
// picture's colours as their palette; 32-bit pixels take alpha from
// alphaOf. The AND mask is set on olive pixels, with black under them as
// icon writers leave it, or on every pixel.
Bytes dib(const Surface& s, int bitCount, Mask mask, const std::function<std::uint8_t(int, int)>& alphaOf = {})
{
    const auto w = static_cast<std::size_t>(s.width());
    const auto h = static_cast<std::size_t>(s.height());
    // With Mask::OnOlive the olive pixels are stored as black, so a reader can give olive back
    // only by applying the mask.
    const auto colourAt = [&](std::size_t x, int y) {
        const Colour c = s.GetPixel(static_cast<int>(x), y);
        return mask == Mask::OnOlive && c == clOlive ? clBlack : c;
    };
    std::vector<Colour> palette;
    if (bitCount <= 8) {
        // The set drops duplicates, leaving one palette entry for each colour that is really
        // stored, black for masked pixels included.
        std::set<Colour> colours;
        for (int y = 0; y < s.height(); ++y) {
            for (std::size_t x = 0; x < w; ++x)
                colours.insert(colourAt(x, y));
        }
        palette.assign(colours.begin(), colours.end());
        // The palette is filled up with black to 2, 16 or 256 entries. A picture should have no
        // more colours than that, as resize would cut the rest: pattern(16) at 8 bits has 240
        // colours and black, 241 in all.
        palette.resize(std::size_t{1} << bitCount, clBlack);
    }
    // Rows are padded to whole groups of 32 bits. A mask row 16 pixels wide takes (16 + 31) / 32 *
    // 4 = 4 bytes, and a 24-bit row of that width (384 + 31) / 32 * 4 = 48.
    const std::size_t xorStride = (w * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
    const std::size_t andStride = (w + 31) / 32 * 4;
    Bytes out(40, 0);
    putLe32(out.data(), 40);
    putLe32(out.data() + 4, static_cast<std::uint32_t>(w));
    // An icon's DIB states twice the picture's height, as it counts the colour rows and the mask
    // rows together.
    putLe32(out.data() + 8, static_cast<std::uint32_t>(2 * h));
    out[12] = 1;
    // The other header fields stay zero, which means uncompressed and, for a palette picture, a
    // palette of full size.
    out[14] = static_cast<std::uint8_t>(bitCount);
    for (const Colour c : palette)
        append(out, {blueOf(c), greenOf(c), redOf(c), 0});
    for (std::size_t fileRow = 0; fileRow < h; ++fileRow) {
        // Rows are stored bottom up: of 32 rows, the first in the file is y = 31.
        const int y = static_cast<int>(h - 1 - fileRow);
        // The row starts as zeros because the 1-bit and 4-bit cases OR their pixels in; it also
        // leaves the padding zero.
        Bytes row(xorStride, 0);
        for (std::size_t x = 0; x < w; ++x) {
            const Colour c = colourAt(x, y);
            const auto index = static_cast<std::size_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
            switch (bitCount) {
            // The leftmost pixel is the highest bit: x = 9 goes to byte 1, shifted by 6.
            case 1: row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (index << (7 - x % 8))); break;
            // An even column takes the high half of its byte, the odd one after it the low half.
            case 4: row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (index << (x % 2 == 0 ? 4 : 0))); break;
            case 8: row[x] = static_cast<std::uint8_t>(index); break;
            default:
                row[x * (bitCount / 8)] = blueOf(c);
                row[x * (bitCount / 8) + 1] = greenOf(c);
                row[x * (bitCount / 8) + 2] = redOf(c);
                // Without an alpha function every alpha byte is 0. The cases below expect such an
                // image to be read by its mask, not as wholly transparent.
                if (bitCount == 32)
                    row[x * 4 + 3] = alphaOf ? alphaOf(static_cast<int>(x), y) : 0;
            }
        }
        append(out, row);
    }
    // The mask comes after all colour rows, also bottom up, with one bit a pixel. A set bit means
    // transparent.
    for (std::size_t fileRow = 0; fileRow < h; ++fileRow) {
        const int y = static_cast<int>(h - 1 - fileRow);
        Bytes row(andStride, 0);
        for (std::size_t x = 0; x < w; ++x) {
            if (mask == Mask::All || (mask == Mask::OnOlive && s.GetPixel(static_cast<int>(x), y) == clOlive))
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
        }
        append(out, row);
    }
    return out;
}

struct IconImage {
    int width; // as the directory says it
    int height;
    // Either a DIB without a file header or a complete PNG file.
    Bytes data;
    int bitCount = 32;
};

constexpr std::uint16_t kIcon = 1;
constexpr std::uint16_t kCursor = 2;

Bytes iconFile(std::uint16_t type, const std::vector<IconImage>& images)
{
    Bytes out;
    appendLe16(out, 0);
    appendLe16(out, type);
    appendLe16(out, static_cast<std::uint16_t>(images.size()));
    // The first image follows the 6-byte header and 16 bytes for each entry, so with two images it
    // starts at 6 + 32 = 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const IconImage& image : images) {
        const auto size = static_cast<std::uint32_t>(image.data.size());
        // One byte holds each side, so 256 is written as 0; the two zeros after them are the
        // colour count and a reserved byte.
        append(out, {static_cast<std::uint8_t>(image.width), static_cast<std::uint8_t>(image.height), 0, 0});
        appendLe16(out, 1); // planes
        appendLe16(out, static_cast<std::uint16_t>(image.bitCount));
        appendLe32(out, size);
        appendLe32(out, offset);
        offset += size;
    }
    // Same order as the directory and no gaps, or the offsets written above would point at the
    // wrong bytes.
    for (const IconImage& image : images)
        append(out, image.data);
    return out;
}

Surface plain(int side, Colour c) { return Surface(side, side, c); }

// Every pixel different, with olive on a diagonal, so a wrong row order,
// column or scale shows.
Surface pattern(int side)
{
    // The casts wrap at 256, but 5 and 3 are odd, so up to side 256 no two columns share a red and
    // no two rows a green. The blue of 99 keeps these colours from being olive by chance.
    return surfaceOf(side, side, [](int x, int y) {
        return x == y ? clOlive : rgb(static_cast<std::uint8_t>(5 * x), static_cast<std::uint8_t>(3 * y + 1), 99);
    });
}

IconImage dibImage(const Surface& s, int bitCount = 32, Mask mask = Mask::OnOlive)
{
    // The remainder turns 256 into the 0 that stands for it in the directory and leaves smaller
    // sides alone.
    return {s.width() % 256, s.height() % 256, dib(s, bitCount, mask), bitCount};
}

struct IconCase {
    std::string name;
    Bytes file;
    std::vector<Colour> expected;
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

std::vector<IconCase> iconCases()
{
    const Colour red = rgb(200, 0, 0);
    const Colour green = rgb(0, 200, 0);
    const Colour blue = rgb(0, 0, 200);
    const Surface p32 = pattern(32);
    const Surface p16 = pattern(16);
    const Surface p48 = pattern(48);
    const Surface p256 = pattern(256);
    // 1 bit: the olive diagonal and one colour.
    const Surface twoColours = surfaceOf(32, 32, [](int x, int y) { return x == y ? clOlive : rgb(1, 2, 3); });
    // Column 0, 15 and 30 are plain black, the same colour dib() stores under masked olive pixels,
    // so only the mask tells the two apart.
    const Surface sixteen = surfaceOf(
        32, 32, [](int x, int y) { return x == y ? clOlive : rgb(static_cast<std::uint8_t>(16 * (x % 15)), 0, 0); });
    // Red under alpha 127 on even columns, dark grey under 128 on odd ones.
    // The mask is set on every pixel, and an image with alpha ignores it.
    const Surface underAlpha = surfaceOf(32, 32, [](int x, int) { return x % 2 == 0 ? rgb(255, 0, 0) : rgb(9, 8, 7); });
    // The result expected of underAlpha: alpha 127 gives olive, alpha 128 keeps the colour, though
    // the mask marks every pixel.
    const Surface halfAlpha = surfaceOf(32, 32, [](int x, int) { return x % 2 == 0 ? clOlive : rgb(9, 8, 7); });
    const auto alpha127or128 = [](int x, int) { return static_cast<std::uint8_t>(x % 2 == 0 ? 127 : 128); };
    IconImage alphaIgnoresMask{32, 32, dib(underAlpha, 32, Mask::All, alpha127or128)};

    // The cases fix the choice of image: the exact size first, else the smallest larger one (48
    // out of 64, 48 and 16), else the largest smaller one (16 out of 8, 16 and 12), and among
    // equal sizes the most bits. The right image stands neither first nor last where there are
    // three or more, so a reader that goes by position fails.
    return {
        {"Several32IsChosen",
            iconFile(
                kIcon, {dibImage(plain(48, blue)), dibImage(plain(16, red)), dibImage(p32), dibImage(plain(64, red))}),
            pixelsOf(p32)},
        {"PngEntry", iconFile(kIcon, {dibImage(plain(16, red)), {32, 32, encode(p32, Format::Png)}}), pixelsOf(p32)},
        {"Only16IsEnlarged", iconFile(kIcon, {dibImage(p16)}), fittedAsBmp(p16)},
        {"Only48IsShrunkByAnd", iconFile(kIcon, {dibImage(p48)}), fittedAsBmp(p48)},
        {"SmallestLargerIsChosen",
            iconFile(kIcon, {dibImage(plain(64, red)), dibImage(p48), dibImage(plain(16, blue))}), fittedAsBmp(p48)},
        {"LargestSmallerIsChosen", iconFile(kIcon, {dibImage(plain(8, red)), dibImage(p16), dibImage(plain(12, blue))}),
            fittedAsBmp(p16)},
        {"MostColoursWinsOfEqualSizes",
            iconFile(
                kIcon, {dibImage(plain(32, red), 4), dibImage(plain(32, green), 24), dibImage(plain(32, blue), 8)}),
            pixelsOf(plain(32, green))},
        {"ZeroInTheDirectoryIs256", iconFile(kIcon, {dibImage(p256)}), fittedAsBmp(p256)},
        {"Cursor", iconFile(kCursor, {dibImage(p32)}), pixelsOf(p32)},
        {"OneBit", iconFile(kIcon, {dibImage(twoColours, 1)}), pixelsOf(twoColours)},
        {"FourBits", iconFile(kIcon, {dibImage(sixteen, 4)}), pixelsOf(sixteen)},
        {"EightBits", iconFile(kIcon, {dibImage(p16, 8)}), fittedAsBmp(p16)},
        {"TwentyFourBits", iconFile(kIcon, {dibImage(p32, 24)}), pixelsOf(p32)},
        {"ThirtyTwoBitsWithoutAlphaUseTheMask", iconFile(kIcon, {dibImage(p32, 32)}), pixelsOf(p32)},
        {"ThirtyTwoBitsWithAlphaIgnoreTheMask", iconFile(kIcon, {alphaIgnoresMask}), pixelsOf(halfAlpha)},
        {"OurOwnIco", encode(p32, Format::Ico), pixelsOf(p32)},
    };
}

class IconRead : public ::testing::TestWithParam<IconCase> { };

TEST_P(IconRead, ReadsTheChosenImageFitted)
{
    const IconCase& c = GetParam();
    EXPECT_EQ(read(c.file), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IconRead, ::testing::ValuesIn(iconCases()), [](const auto& info) { return info.param.name; });

TEST(PngRead, AlphaBelow128IsOliveAndTheRestKeepsItsColour)
{
    // Alpha 0, 127, 128 and 255 across; the colour under alpha 0 and 127
    // must not show.
    QImage image(4, 2, QImage::Format_ARGB32);
    // The two middle values lie on either side of the limit, 128 being the first that counts as
    // opaque.
    constexpr int alphas[] = {0, 127, 128, 255};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgba(10 * x + 1, 20 + y, 30, alphas[x]));
    }
    const Bytes png = bmp::testing::encodedWithQt(image, "PNG");
    MemorySource source(png);
    // The size asked for is the image's own, so no scaling blurs the rule. Column 2 has red 10 * 2
    // + 1 = 21 and alpha 128, the first to keep its colour.
    EXPECT_EQ(readFitted(source, 4, 2),
        (std::vector<Colour>{
            clOlive, clOlive, rgb(21, 20, 30), rgb(31, 20, 30), clOlive, clOlive, rgb(21, 21, 30), rgb(31, 21, 30)}));
}

TEST(PngRead, IsFittedAsABmpIs)
{
    const Surface p48 = pattern(48);
    EXPECT_EQ(read(encode(p48, Format::Png)), fittedAsBmp(p48));
}

TEST(FitArgb, AppliesTheAlphaRuleAndSkipsThePaddingOfEachRow)
{
    // Two rows of three pixels with a fourth of padding that must not show.
    const std::uint32_t argb[] = {
        0x7F112233u, 0x80112233u, 0xFF445566u, 0xFF000000u, //
        0x00FFFFFFu, 0xFFABCDEFu, 0x80000000u, 0xFFFFFFFFu, //
    };
    // The 4 is the row length in pixels with padding, against a width of 3. 0x80000000 must come
    // out as black, as its alpha is 128, while 0x00FFFFFF becomes olive whatever its colour.
    EXPECT_EQ(fitArgb(argb, 3, 2, 4, 3, 2),
        (std::vector<Colour>{
            clOlive, rgb(0x11, 0x22, 0x33), rgb(0x44, 0x55, 0x66), clOlive, rgb(0xAB, 0xCD, 0xEF), clBlack}));
}

TEST(FitArgb, ShrinksAndEnlargesAsABmpIs)
{
    for (const int side : {16, 48}) {
        // One side below kSide and one above it, so both enlarging and shrinking are compared with
        // the BMP path.
        const Surface p = pattern(side);
        std::vector<std::uint32_t> argb;
        for (const Colour c : p.pixels()) {
            argb.push_back(argbOf(c));
        }
        EXPECT_EQ(fitArgb(argb.data(), side, side, static_cast<std::size_t>(side), kSide, kSide), fittedAsBmp(p))
            << side << " x " << side;
    }
}

// Files that must be refused, quickly and without reading past their end.

Bytes withLe32(Bytes b, std::size_t at, std::uint32_t v)
{
    // b is a copy, so one good file can serve many cases. The four bytes from at must lie within
    // it.
    putLe32(b.data() + at, v);
    return b;
}

Bytes cut(const Bytes& b, std::size_t size) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size)); }

struct Refused {
    std::string name;
    Bytes file;
};

void PrintTo(const Refused& r, std::ostream* out) { *out << r.name; }

std::vector<Refused> refusedFiles()
{
    const Surface p32 = pattern(32);
    // Our own icon's 32 x 32 entry alone, so that the places below fall in
    // its one image.
    const Bytes ours = encode(p32, Format::Ico);
    // The first directory entry starts at 6 and holds its image's size at 6 + 8 = 14 and its
    // offset at 6 + 12 = 18.
    const auto first = ours.begin() + le32(ours, 18);
    const Bytes ico = iconFile(kIcon, {{32, 32, Bytes(first, first + le32(ours, 14))}});
    const Bytes png = encode(p32, Format::Png);
    const Bytes pngInIco = iconFile(kIcon, {{32, 32, png}});
    // Image data at 62, the directory entry's size at 14 and offset at 18,
    // the DIB's width at 26, height at 30, bit count at 36, compression at
    // 38 and palette size at 54.
    Bytes manyEntries{0, 0, 1, 0, 0xFF, 0xFF};
    // The directory is there in full, 6 + 16 * 65535 = 1048566 bytes, so the file is not refused
    // merely for being cut short.
    manyEntries.resize(6 + 16 * 0xFFFF, 0);
    // The header promises 16384 * 16384 * 4 bytes, 1 GiB of pixels, while the data inflates to
    // only 1024 bytes.
    Bytes hugePng = pngHeader(16384, 16384, 8, 6);
    append(hugePng, pngChunk("IDAT", bmp::testing::zlibOf(Bytes(1024, 0))));
    append(hugePng, pngChunk("IEND", {}));
    // The opposite case: 16 MiB of data for a picture that needs 32 * (1 + 32 * 4) = 4128 bytes.
    Bytes bombPng = pngHeader(32, 32, 8, 6);
    append(bombPng, pngChunk("IDAT", bmp::testing::zlibOf(Bytes(std::size_t{1} << 24, 0))));
    append(bombPng, pngChunk("IEND", {}));
    Bytes emptyPng = pngHeader(0, 0, 8, 6);
    append(emptyPng, pngChunk("IEND", {}));
    Bytes paletteTooLarge = iconFile(kIcon, {dibImage(p32, 8)});
    // The DIB starts at 22 and its palette size is 32 bytes in; 257 is one more than 8 bits can
    // index.
    paletteTooLarge = withLe32(paletteTooLarge, 22 + 32, 257);

    // Most cases change one field of a good file, so the refusal can be traced to it. Cutting 30
    // bytes off a PNG takes the 12 of its IEND chunk and some before it. IcoPngCut leaves the
    // directory claiming the full size, while IcoPngCutInsideItsEntry has a directory that agrees
    // with the shortened image.
    return {
        {"Empty", {}},
        {"Garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"Emf", withLe32(Bytes(88, 0), 0, 1)},
        {"PlaceableWmf", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x20, 0, 0x20, 0}},
        {"IcoWithNoImages", {0, 0, 1, 0, 0, 0}},
        {"IcoOfAnotherType", withLe32(ico, 0, 0x00030000u)},
        {"IcoWith65535Images", manyEntries},
        {"IcoCutInItsDirectory", cut(ico, 12)},
        {"IcoCutInItsImage", cut(ico, ico.size() - 1)},
        {"IcoImageSmallerThanItsBitmap", withLe32(ico, 14, static_cast<std::uint32_t>(ico.size() - 22 - 4))},
        {"IcoImageOffsetPastTheEnd", withLe32(ico, 18, 0xFFFFFFF0u)},
        {"IcoImageSizePastTheEnd", withLe32(ico, 14, 0xFFFFFFF0u)},
        {"IcoImageInsideTheDirectory", withLe32(ico, 18, 2)},
        {"IcoImageOfSizeZero", withLe32(ico, 14, 0)},
        {"IcoDibWiderThanTheDirectorySays", withLe32(ico, 26, 33)},
        {"IcoDibOfAbsurdWidth", withLe32(ico, 26, 0x7FFFFFFFu)},
        {"IcoDibHeightNotDoubled", withLe32(ico, 30, 32)},
        {"IcoDibOfSixteenBits", withLe32(ico, 36, 16)},
        {"IcoDibCompressed", withLe32(ico, 38, 1)},
        {"IcoDibHeaderTooLarge", withLe32(ico, 22, 0x7FFFFFFFu)},
        {"IcoDibPaletteTooLarge", paletteTooLarge},
        {"IcoPngOfAnotherSize", iconFile(kIcon, {{16, 16, png}})},
        {"IcoPngCut", cut(pngInIco, pngInIco.size() - 30)},
        {"IcoPngCutInsideItsEntry", iconFile(kIcon, {{32, 32, cut(png, png.size() - 30)}})},
        {"IcoPngOfAbsurdSize", iconFile(kIcon, {{0, 0, hugePng}})},
        {"PngCutInItsHeader", cut(png, 20)},
        {"PngCutInItsData", cut(png, png.size() - 30)},
        {"PngOfAbsurdSize", hugePng},
        {"PngOfSizeZero", emptyPng},
        {"PngWhoseDataInflatesTo16MiB", bombPng},
    };
}

class RefusedFile : public ::testing::TestWithParam<Refused> { };

// A hang guard, not a speed test.
TEST_P(RefusedFile, IsRefusedPromptly)
{
    // The time covers the whole read, from making the source to the refusal, but not the building
    // of the file, which was done when the parameters were made.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(read(GetParam().file));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, RefusedFile, ::testing::ValuesIn(refusedFiles()), [](const auto& info) { return info.param.name; });

TEST(PictureRead, BmpStillReadsThroughOurReader)
{
    const Surface p32 = pattern(32);
    // The picture has the size asked for, so it must come back unscaled, its olive diagonal
    // included.
    EXPECT_EQ(read(encode(p32, Format::Bmp)), pixelsOf(p32));
}

} // namespace
} // namespace tesmora::picture
