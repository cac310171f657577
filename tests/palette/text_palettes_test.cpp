// The text palettes read from their bytes, told apart by content: files as
// programs and palette sites write them, and files each reader must refuse
// whole, never giving part of a palette.

#include "palette/gimp_palette.h"
#include "palette/hex_palette.h"
#include "palette/jasc_palette.h"
#include "palette/palette_reader.h"
#include "palette_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace tesmora::palette {
namespace {

using testing::Bytes;
using testing::bytesOf;

// The bytes go straight to readPalette with no hint of the format, so each case also tests that
// the format is recognised. The view carries its length, which keeps NUL bytes inside a text.
Result read(std::string_view text) { return readPalette(bytesOf(text), {}); }

struct Good {
    // Becomes part of the test's name, so it may hold letters and digits only and must be unique
    // within its suite.
    const char* name;
    std::string text;
    Palette expected;
};

// GoogleTest finds this by its argument's type and prints the case by name when it fails, instead
// of dumping the struct's bytes.
void PrintTo(const Good& c, std::ostream* out) { *out << c.name; }

class GoodPalette : public ::testing::TestWithParam<Good> { };

TEST_P(GoodPalette, ReadsWhole)
{
    const Result result = read(GetParam().text);
    // Stops the test here on an error, since std::get<Palette> would throw below. The streamed
    // std::get<Error> is evaluated only on failure, when the variant does hold an Error.
    ASSERT_TRUE(std::holds_alternative<Palette>(result)) << std::get<Error>(result);
    EXPECT_EQ(std::get<Palette>(result), GetParam().expected);
}

// The same colour appears as 26 28 44 in the decimal formats and as 1a1c2c in the hex lists.
const Colour kDeepNight = rgb(26, 28, 44);
const Colour kPlum = rgb(93, 39, 93);
const Colour kRed = rgb(255, 0, 0);

// The palette's name comes back without its outer blanks, while colour names are read past and
// dropped. Comments may hold bytes that are not UTF-8, and leading zeros do not change a number:
// 0255 is 255. With Channels: RGBA the fourth number is alpha, where 127 gives clOlive and 128
// keeps the colour. With Channels: RGB it is taken as the start of the colour's name, so "1 2 3 4"
// is (1, 2, 3).
INSTANTIATE_TEST_SUITE_P(Gimp, GoodPalette,
    ::testing::Values(
        Good{"AsGimpWritesIt", "GIMP Palette\nName: Dusk\nColumns: 4\n#\n 26  28  44\tDeep Night\n 93  39  93\tPlum\n",
            {"Dusk", {kDeepNight, kPlum}}},
        Good{"CrlfCommentsBlankLinesNoFinalLineEnd",
            "GIMP Palette\r\nName: Hand made\r\n# two colours\r\n\r\n  # indented comment\r\n 26 28 44 Deep Night\r\n"
            "\r\n93\t39\t93",
            {"Hand made", {kDeepNight, kPlum}}},
        Good{"NoNameNoColumns", "GIMP Palette\n255 0 0\n", {"", {kRed}}},
        Good{"HeaderOnly", "GIMP Palette\n", {"", {}}},
        Good{"ByteOrderMark", "\xEF\xBB\xBFGIMP Palette\nName: Marked\n255 0 0 Red\n", {"Marked", {kRed}}},
        Good{"HeadersInAnyOrderAmongComments",
            "GIMP Palette\n# made by hand\nColumns: 256\n#\nName:   Spaced  \n0 0 0\n", {"Spaced", {clBlack}}},
        Good{"UnicodeNames", "GIMP Palette\nName: 夕焼け パレット\n255 0 0\t明るい 赤\n", {"夕焼け パレット", {kRed}}},
        Good{"CommentsInAnyEncoding", "GIMP Palette\n# caf\xE9 au lait\n255 0 0\n", {"", {kRed}}},
        Good{"RepeatsKeptInOrder", "GIMP Palette\n0 0 0\n255 0 0\n0 0 0\n", {"", {clBlack, kRed, clBlack}}},
        Good{"LeadingZerosAndTheEnds", "GIMP Palette\n000 0255 255\n255 255 255\n", {"", {rgb(0, 255, 255), clWhite}}},
        Good{"EmptyName", "GIMP Palette\nName:\n0 0 0\n", {"", {clBlack}}},
        Good{"ColourNamedLikeAHeader", "GIMP Palette\n0 0 0 Name: black\n", {"", {clBlack}}},
        // Aseprite's extension: a colour under half opacity is the
        // transparent colour, as in pictures.
        Good{"AsepriteAlpha",
            "GIMP Palette\nChannels: RGBA\n#\n  0   0   0   0 Transparent\n254  91  89 255 Red\n"
            " 87 185 242 127 Less than half\n 87 185 242 128 Half\n",
            {"", {clOlive, rgb(254, 91, 89), clOlive, rgb(87, 185, 242)}}},
        Good{"ChannelsRgb", "GIMP Palette\nChannels: RGB\n1 2 3 4\n", {"", {rgb(1, 2, 3)}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The format has no place for a name, so the expected one is empty. Blank lines are skipped and do
// not count as colours: in BlankLinesAndBlanks the count of 2 matches the two lines that hold
// numbers.
INSTANTIATE_TEST_SUITE_P(Jasc, GoodPalette,
    ::testing::Values(Good{"AsPaintShopProWritesIt", "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 255 255\r\n128 128 0\r\n",
                          {"", {clBlack, clWhite, clOlive}}},
        Good{"NoFinalLineEnd", "JASC-PAL\n0100\n2\n26 28 44\n93 39 93", {"", {kDeepNight, kPlum}}},
        Good{"BlankLinesAndBlanks", "JASC-PAL\n0100\n 2 \n\n26  28\t44\n\n 93 39 93 \n\n", {"", {kDeepNight, kPlum}}},
        Good{"NoColours", "JASC-PAL\n0100\n0\n", {"", {}}},
        Good{"RepeatsKept", "JASC-PAL\n0100\n2\n0 0 0\n0 0 0\n", {"", {clBlack, clBlack}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte order mark stands in a literal of its own because a hex escape takes in every hex digit
// after it: "\xBFff0000" would be read as one oversized escape. The hash is optional, and either
// case of digit is accepted, even mixed in one colour.
INSTANTIATE_TEST_SUITE_P(Hex, GoodPalette,
    ::testing::Values(Good{"AsPaletteSitesWriteIt", "1a1c2c\n5d275d\nff0000\n", {"", {kDeepNight, kPlum, kRed}}},
        Good{"UpperCaseWithHash", "#1A1C2C\n#5D275D\n", {"", {kDeepNight, kPlum}}},
        Good{"MixedCrlfBlankLinesNoFinalLineEnd", "\r\n1a1c2c\r\n\r\n  #5D275d \t\r\nff0000",
            {"", {kDeepNight, kPlum, kRed}}},
        Good{"ByteOrderMark",
            "\xEF\xBB\xBF"
            "ff0000\n",
            {"", {kRed}}},
        Good{"Olive", "808000\n", {"", {clOlive}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file to refuse, with the exact error. Unrecognised means that no reader took the file as its
// own; the other errors come from a file whose format was recognised and whose content then
// failed.
struct Bad {
    const char* name;
    std::string text;
    Error expected;
};

void PrintTo(const Bad& c, std::ostream* out) { *out << c.name; }

class BadPalette : public ::testing::TestWithParam<Bad> { };

TEST_P(BadPalette, IsRefusedWhole)
{
    const Result result = read(GetParam().text);
    // The palette that should not have been read is printed on failure; that std::get is evaluated
    // only when the variant holds one.
    ASSERT_TRUE(std::holds_alternative<Error>(result)) << ::testing::PrintToString(std::get<Palette>(result));
    EXPECT_EQ(std::get<Error>(result), GetParam().expected);
}

// The first line settles the format, and a header must fill it exactly: other letter case, extra
// words or a blank line before it all make the file unknown. In Prose the valid colour on the
// second line does not help, as the first line is none.
INSTANTIATE_TEST_SUITE_P(NoPalette, BadPalette,
    ::testing::Values(Bad{"Empty", "", Error::Unrecognised}, Bad{"OnlyBlankLines", "\n \r\n\t\n", Error::Unrecognised},
        Bad{"Prose", "Colours I like\nff0000\n", Error::Unrecognised},
        Bad{"CommentOnly", "# palette\n", Error::Unrecognised},
        Bad{"GimpHeaderCutShort", "GIMP Palet", Error::Unrecognised},
        Bad{"GimpHeaderMisspelt", "Gimp Palette\n0 0 0\n", Error::Unrecognised},
        Bad{"GimpHeaderWithMore", "GIMP Palette v2\n0 0 0\n", Error::Unrecognised},
        Bad{"GimpHeaderNotFirst", "\nGIMP Palette\n0 0 0\n", Error::Unrecognised},
        Bad{"JascHeaderCutShort", "JASC-PA", Error::Unrecognised}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the header is good and the fault lies after it, except in LoneCarriageReturns, where a bare
// CR ends no line and the header never stands alone. A whole number outside 0 to 255 is
// OutOfRange, -1 included, while text that is no plain number, such as +1 or 0.5, is Malformed.
// Names must be valid UTF-8, even those of colours, which are not kept. NulInALine gives its
// length of 20 because the std::string would otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Gimp, BadPalette,
    ::testing::Values(Bad{"CutInAColour", "GIMP Palette\n0 0 0\n255 25", Error::Malformed},
        Bad{"TwoNumbers", "GIMP Palette\n255 255\n", Error::Malformed},
        Bad{"Above255", "GIMP Palette\n0 0 0\n256 0 0\n", Error::OutOfRange},
        Bad{"Negative", "GIMP Palette\n0 -1 0\n", Error::OutOfRange},
        Bad{"ManyDigits", "GIMP Palette\n0 0 99999999999999999999999\n", Error::OutOfRange},
        Bad{"LettersAfterANumber", "GIMP Palette\n12 34 56abc\n", Error::Malformed},
        Bad{"HexNumber", "GIMP Palette\n0x10 0 0\n", Error::Malformed},
        Bad{"Fraction", "GIMP Palette\n0.5 0 0\n", Error::Malformed},
        Bad{"Commas", "GIMP Palette\n1,2,3\n", Error::Malformed},
        Bad{"PlusSign", "GIMP Palette\n+1 2 3\n", Error::Malformed},
        Bad{"Latin1Name", "GIMP Palette\nName: Caf\xE9\n0 0 0\n", Error::NotUtf8},
        Bad{"Latin1ColourName", "GIMP Palette\n0 0 0 caf\xE9\n", Error::NotUtf8},
        Bad{"ShiftJisName", "GIMP Palette\nName: \x83\x70\x83\x8C\x83\x62\x83\x67\n", Error::NotUtf8},
        Bad{"OverlongSlash", "GIMP Palette\nName: \xC0\xAF\n", Error::NotUtf8},
        Bad{"Surrogate", "GIMP Palette\n0 0 0 \xED\xA0\x80\n", Error::NotUtf8},
        Bad{"BeyondUnicode", "GIMP Palette\n0 0 0 \xF4\x90\x80\x80\n", Error::NotUtf8},
        Bad{"NameCutInACharacter", "GIMP Palette\n0 0 0 \xE3\x81", Error::NotUtf8},
        Bad{"ColumnsAbove256", "GIMP Palette\nColumns: 257\n", Error::OutOfRange},
        Bad{"ColumnsNotANumber", "GIMP Palette\nColumns: four\n", Error::Malformed},
        Bad{"TwoNames", "GIMP Palette\nName: a\nName: b\n", Error::Malformed},
        Bad{"NameAfterColours", "GIMP Palette\n0 0 0\nName: late\n", Error::Malformed},
        Bad{"UnknownChannels", "GIMP Palette\nChannels: CMYK\n", Error::Malformed},
        Bad{"RgbaWithoutAlpha", "GIMP Palette\nChannels: RGBA\n0 0 0\n", Error::Malformed},
        Bad{"AlphaAbove255", "GIMP Palette\nChannels: RGBA\n0 0 0 256\n", Error::OutOfRange},
        Bad{"NulInALine", std::string("GIMP Palette\n0 0 0\0\n", 20), Error::Malformed},
        Bad{"ControlCharacterInAComment", "GIMP Palette\n# \x1B[31m\n", Error::Malformed},
        Bad{"LoneCarriageReturns", "GIMP Palette\r0 0 0\r", Error::Unrecognised}),
    [](const auto& info) { return std::string(info.param.name); });

// The count must match the colours exactly, too few and too many being equally Malformed. A count
// that is negative or far too large is Malformed as well, not OutOfRange, which is kept for
// channel values such as 300. Unlike the GIMP format, this one allows neither names nor comments.
// The length of 23 carries the text past its NUL.
INSTANTIATE_TEST_SUITE_P(Jasc, BadPalette,
    ::testing::Values(Bad{"HeaderOnly", "JASC-PAL\n", Error::Malformed},
        Bad{"WrongVersion", "JASC-PAL\n0200\n1\n0 0 0\n", Error::Malformed},
        Bad{"NoCount", "JASC-PAL\n0100\n", Error::Malformed},
        Bad{"CountNotANumber", "JASC-PAL\n0100\nsixteen\n", Error::Malformed},
        Bad{"NegativeCount", "JASC-PAL\n0100\n-1\n", Error::Malformed},
        Bad{"CountBeyondAnyFile", "JASC-PAL\n0100\n99999999999\n0 0 0\n", Error::Malformed},
        Bad{"FewerColoursThanCounted", "JASC-PAL\n0100\n3\n0 0 0\n255 255 255\n", Error::Malformed},
        Bad{"MoreColoursThanCounted", "JASC-PAL\n0100\n1\n0 0 0\n255 255 255\n", Error::Malformed},
        Bad{"CutInAColour", "JASC-PAL\n0100\n2\n0 0 0\n255 2", Error::Malformed},
        Bad{"NamedColour", "JASC-PAL\n0100\n1\n0 0 0 Black\n", Error::Malformed},
        Bad{"Comment", "JASC-PAL\n0100\n1\n# black\n0 0 0\n", Error::Malformed},
        Bad{"Above255", "JASC-PAL\n0100\n1\n0 300 0\n", Error::OutOfRange},
        Bad{"NulInAColour", std::string("JASC-PAL\n0100\n1\n0 0\0 0\n", 23), Error::Malformed}),
    [](const auto& info) { return std::string(info.param.name); });

// This format has no header, so the first line with content stands in for one. A fault there means
// the file is not a hex list at all and is Unrecognised; once one good colour has been read, the
// same fault further down is Malformed. "ff0000ff" and "#00ff00ff" show both sides.
INSTANTIATE_TEST_SUITE_P(Hex, BadPalette,
    ::testing::Values(Bad{"ShortForm", "#fff\n", Error::Unrecognised},
        Bad{"WithAlpha", "ff0000ff\n", Error::Unrecognised}, Bad{"NotHexDigits", "ff00zz\n", Error::Unrecognised},
        Bad{"Named", "ff0000 red\n", Error::Unrecognised},
        Bad{"LaterLineNotAColour", "ff0000\n00ff00\nblue\n", Error::Malformed},
        Bad{"LaterLineCutShort", "ff0000\n00ff0", Error::Malformed},
        Bad{"LaterLineWithAlpha", "ff0000\n#00ff00ff\n", Error::Malformed},
        Bad{"TwoOnALine", "ff0000 00ff00\n", Error::Unrecognised},
        Bad{"LoneCarriageReturns", "ff0000\r00ff00\r", Error::Unrecognised}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the readers directly, without the choice readPalette makes. Each must answer Unrecognised
// to the other two formats, and not Malformed, since these files are sound in their own format.
TEST(TextPalettes, EachReaderTakesOnlyItsOwnFormat)
{
    const Bytes gimp = bytesOf("GIMP Palette\n0 0 0\n");
    const Bytes jasc = bytesOf("JASC-PAL\n0100\n1\n0 0 0\n");
    const Bytes hex = bytesOf("000000\n");
    EXPECT_EQ(readJasc(gimp), Result(Error::Unrecognised));
    EXPECT_EQ(readHexList(gimp), Result(Error::Unrecognised));
    EXPECT_EQ(readGimp(jasc), Result(Error::Unrecognised));
    EXPECT_EQ(readHexList(jasc), Result(Error::Unrecognised));
    EXPECT_EQ(readGimp(hex), Result(Error::Unrecognised));
    EXPECT_EQ(readJasc(hex), Result(Error::Unrecognised));
    // The three texts describe the same palette, one black colour without a name, so a single
    // expected value serves them all.
    for (const Bytes& bytes : {gimp, jasc, hex})
        EXPECT_EQ(readPalette(bytes, {}), Result(Palette{"", {clBlack}}));
}

// Lines of "R G B" for count distinct colours, the first ones first.
std::string colourLines(int count, const char* format)
{
    // The low byte of i goes to red and the next to green, so i = 300 gives 44, 1, 7 and the
    // colours stay distinct far beyond the 5000 used here. The format must take exactly three
    // ints; decimal lines and hex lines share this loop.
    std::string lines;
    char line[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, format, i & 0xFF, (i >> 8) & 0xFF, 7);
        lines += line;
    }
    return lines;
}

// Must follow the same rule as colourLines, because the tests compare what was read from those
// lines with this list.
std::vector<Colour> firstColours(int count)
{
    std::vector<Colour> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back(rgb(static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>((i >> 8) & 0xFF), 7));
    return colours;
}

TEST(TextPalettes, KeepTheFirst4096ColoursOfALongerFileButCheckItAll)
{
    // Has to be larger than kMaxColours, or nothing would be cut off.
    constexpr int kListed = 5000;
    const std::string gimp = "GIMP Palette\n" + colourLines(kListed, "%d %d %d\n");
    const std::string jasc = "JASC-PAL\n0100\n" + std::to_string(kListed) + "\n" + colourLines(kListed, "%d %d %d\n");
    const std::string hex = colourLines(kListed, "%02x%02x%02x\n");
    for (const std::string& text : {gimp, jasc, hex}) {
        SCOPED_TRACE(text.substr(0, 12));
        const Result result = read(text);
        ASSERT_TRUE(std::holds_alternative<Palette>(result)) << std::get<Error>(result);
        // The distinct colours show that the first ones are kept, in order, and not merely the
        // right number of them.
        EXPECT_EQ(std::get<Palette>(result).colours, firstColours(static_cast<int>(kMaxColours)));
    }

    // A fault past the colours kept still refuses the file.
    EXPECT_EQ(read(gimp + "256 0 0\n"), Result(Error::OutOfRange));
    EXPECT_EQ(read(hex + "junk\n"), Result(Error::Malformed));
    // The count says 5001 and 5000 lines follow. It is held against the lines in the file, not
    // against the colours kept, so the file is refused.
    EXPECT_EQ(read("JASC-PAL\n0100\n" + std::to_string(kListed + 1) + "\n" + colourLines(kListed, "%d %d %d\n")),
        Result(Error::Malformed));
}

TEST(TextPalettes, ReadUpTo1MiB)
{
    // Blank lines fill the list up to the limit.
    std::string text = "ff0000\n";
    // Pads the one colour with line ends to exactly the limit, which is still read; the single
    // byte added below tips it over.
    text.resize(kMaxFileBytes, '\n');
    EXPECT_EQ(read(text), Result(Palette{"", {kRed}}));
    text += '\n';
    EXPECT_EQ(read(text), Result(Error::TooLarge));
}

TEST(GimpWriter, WritesWhatGimpWrites)
{
    // Channels are padded to three places, and each colour is named by its own upper-case hex
    // value. That text begins with a hash but is no comment, as it comes after the numbers.
    EXPECT_EQ(gimpPalette({"Dusk", {kDeepNight, clOlive, clWhite}}),
        "GIMP Palette\n"
        "Name: Dusk\n"
        "Columns: 16\n"
        "#\n"
        " 26  28  44\t#1A1C2C\n"
        "128 128   0\t#808000\n"
        "255 255 255\t#FFFFFF\n");
    // With no name the line keeps its blank after the colon, and it reads back as an empty name.
    EXPECT_EQ(gimpPalette({}), "GIMP Palette\nName: \nColumns: 16\n#\n");
}

TEST(GimpWriter, ReadsBackAsTheSamePalette)
{
    std::vector<Colour> everyChannelValue;
    for (int v = 0; v < 256; ++v) {
        const auto c = static_cast<std::uint8_t>(v);
        // Red counts up and green counts down. Blue is v * 7 cut to eight bits, so v = 37 gives
        // 259 - 256 = 3; as 7 is odd, blue too takes each of the 256 values once. Numbers of one,
        // two and three digits thus appear in each channel.
        everyChannelValue.push_back(rgb(c, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7)));
    }
    // The names try what the reader could mistake: a hash, which elsewhere starts a comment, and
    // "Name:" within the name itself. Olive appears twice because it must survive as an ordinary
    // colour, and the last palette is as long as the reader will keep.
    const Palette palettes[] = {
        {"", {}},
        {"Dusk", {kDeepNight, kPlum}},
        {"夕焼け パレット #1", {clOlive, clOlive, clBlack}},
        {"Name: inside", everyChannelValue},
        {"Most", firstColours(static_cast<int>(kMaxColours))},
    };
    for (const Palette& palette : palettes) {
        SCOPED_TRACE(palette.name);
        EXPECT_EQ(read(gimpPalette(palette)), Result(palette));
    }
}

TEST(GimpWriter, WritesANameThatWouldNotReadBackAsOneThatDoes)
{
    // A line break inside a name would split the header, so CR and LF each become one blank, which
    // is why "\r\n" leaves two. A tab also becomes a blank, blanks at the ends go, and a byte that
    // is not UTF-8 becomes U+FFFD, the three bytes EF BF BD.
    const struct {
        std::string given;
        std::string written;
    } names[] = {
        {"two\nlines", "two lines"},
        {"cr\r\nlf", "cr  lf"},
        {"  outer blanks\t", "outer blanks"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"tab\tinside", "tab inside"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.given);
        const std::string text = gimpPalette({name.given, {clBlack}});
        // The line ends on both sides pin the whole line, so a blank left over at the end of the
        // name would fail.
        EXPECT_NE(text.find("\nName: " + name.written + "\n"), std::string::npos) << text;
        EXPECT_EQ(read(text), Result(Palette{name.written, {clBlack}}));
    }
}

} // namespace
} // namespace tesmora::palette
