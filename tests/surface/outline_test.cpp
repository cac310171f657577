/*
 * Draws small square images as text, runs outlined() on them and compares the result, again as
 * text, with the picture expected. image() flattens rows of letters into pixels, picture() turns
 * pixels back into letters, and rows() joins the expected lines in the same form, so a failure
 * prints two grids that can be read side by side. The cases cover both neighbourhoods, images that
 * have no olive or nothing but olive, the full image size, and a mask that limits what may be
 * painted. A size that does not fit the number of pixels must give the input back unchanged.
 */
#include "surface/outline.h"

#include "core/image_size.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {
namespace {

// This is a case label in letterOf(), so it has to be a constant expression and differ from the
// other three colours there; two equal labels do not compile.
constexpr Colour clRed = rgb(255, 0, 0);

// Pictures use '.' for olive, '#' for black, 'w' for white and 'o' for red,
// the pen colour the outline is drawn in.
Colour colourOf(char letter)
{
    // Every letter other than the three listed gives olive, so '.' needs no case of its own.
    switch (letter) {
    case '#': return clBlack;
    case 'w': return clWhite;
    case 'o': return clRed;
    default: return clOlive;
    }
}

// The reverse of colourOf() for the four colours used here. A colour outside them becomes '?',
// which no expected picture contains, so it fails the comparison and can be seen in the printed
// grid.
char letterOf(Colour c)
{
    switch (c) {
    case clBlack: return '#';
    case clWhite: return 'w';
    case clRed: return 'o';
    case clOlive: return '.';
    default: return '?';
    }
}

// Rows are appended one after another, which puts pixel (x, y) at index y * width + x. The width
// is neither stored nor checked: rows must be equally long, and the caller passes the size to
// outlined() separately.
std::vector<Colour> image(const std::vector<std::string_view>& rows)
{
    std::vector<Colour> pixels;
    for (const std::string_view row : rows) {
        for (const char letter : row)
            pixels.push_back(colourOf(letter));
    }
    return pixels;
}

std::string picture(const std::vector<Colour>& pixels, int size)
{
    std::string out;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A row starts at each multiple of size, so with size 6 the line breaks come before pixels
        // 0, 6 and 12. The one before pixel 0 starts the grid on a line of its own in a failure
        // message. The size is a divisor here and must not be 0.
        if (i % static_cast<std::size_t>(size) == 0)
            out += '\n';
        out += letterOf(pixels[i]);
    }
    return out;
}

// Puts a line break before each row, the first included, just as picture() does; without that
// leading break no comparison with picture() could succeed.
std::string rows(const std::vector<std::string_view>& lines)
{
    std::string out;
    for (const std::string_view line : lines) {
        out += '\n';
        out += line;
    }
    return out;
}

// Both pictures must be square and equally large, because the loop below takes the number of rows
// in before as the side of the image.
struct Case {
    const char* name;
    Neighbourhood neighbourhood;
    std::vector<std::string_view> before;
    std::vector<std::string_view> after;
};

TEST(Outline, DrawsRoundWhatIsOnTheImage)
{
    // In the first case (4, 3) is painted as the right neighbour of the black (3, 3), and (5, 3)
    // because it lies above the white (5, 4). With Eight, (4, 5) is painted too, since it touches
    // both (3, 4) and (5, 4) across a corner.
    const Case cases[] = {
        {"a glyph, across edges", Neighbourhood::Four,
            {
                "........",
                "........",
                "..###...",
                "...#....",
                "...#.w..",
                "........",
                "........",
                "........",
            },
            {
                "........",
                "..ooo...",
                ".o###o..",
                "..o#oo..",
                "..o#owo.",
                "...o.o..",
                "........",
                "........",
            }},
        {"a glyph, across edges and corners", Neighbourhood::Eight,
            {
                "........",
                "........",
                "..###...",
                "...#....",
                "...#.w..",
                "........",
                "........",
                "........",
            },
            {
                "........",
                ".ooooo..",
                ".o###o..",
                ".oo#ooo.",
                "..o#owo.",
                "..ooooo.",
                "........",
                "........",
            }},
        // The edges stop the outline: nothing on the left edge outlines the
        // row above it on the right, nor the top row the bottom one.
        {"touching the edges", Neighbourhood::Four,
            {
                "##....",
                "#.....",
                "......",
                "#....#",
                "......",
                "....##",
            },
            {
                "##o...",
                "#o....",
                "o....o",
                "#o..o#",
                "o...oo",
                "...o##",
            }},
        {"touching the edges, across corners too", Neighbourhood::Eight,
            {
                "##....",
                "#.....",
                "......",
                "#....#",
                "......",
                "....##",
            },
            {
                "##o...",
                "#oo...",
                "oo..oo",
                "#o..o#",
                "oo.ooo",
                "...o##",
            }},
        // What the outline itself paints is not outlined again.
        {"one pixel", Neighbourhood::Four,
            {
                ".....",
                ".....",
                "..#..",
                ".....",
                ".....",
            },
            {
                ".....",
                "..o..",
                ".o#o.",
                "..o..",
                ".....",
            }},
    };
    for (const Case& c : cases) {
        const int size = static_cast<int>(c.before.size());
        EXPECT_EQ(picture(outlined(image(c.before), size, clRed, c.neighbourhood), size), rows(c.after)) << c.name;
    }
}

// An outline needs olive to be painted on and another colour to go round. The first image lacks
// the second, the other two lack the first; in the checkerboard black meets white along every
// inner edge, and still nothing is drawn between them.
TEST(Outline, ChangesNothingWithoutBothOliveAndAnotherColour)
{
    const std::vector<std::vector<Colour>> images = {
        std::vector<Colour>(kImageSize * kImageSize, clOlive),
        std::vector<Colour>(kImageSize * kImageSize, clBlack),
        image({
            "#w#w",
            "w#w#",
            "#w#w",
            "w#w#",
        }),
    };
    for (const std::vector<Colour>& pixels : images) {
        // The checkerboard is the one with 16 pixels, 4 a side; the other two are built at
        // kImageSize.
        const int size = pixels.size() == 16 ? 4 : kImageSize;
        for (const Neighbourhood n : {Neighbourhood::Four, Neighbourhood::Eight})
            EXPECT_EQ(outlined(pixels, size, clRed, n), pixels);
    }
}

TEST(Outline, TheWholeImageReachesItsOwnEdges)
{
    std::vector<Colour> pixels(kImageSize * kImageSize, clOlive);
    // Row-by-row index of a pixel, the same layout image() produces.
    const auto at = [](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(kImageSize) + static_cast<std::size_t>(x);
    };
    constexpr int last = kImageSize - 1;
    pixels[at(0, 0)] = clBlack;
    pixels[at(last, last)] = clBlack;
    // Copied once both black pixels are in place, so that it differs from the input by the outline
    // alone. Each corner pixel has just two neighbours inside the image, which makes four red
    // pixels in all.
    std::vector<Colour> expected = pixels;
    for (const std::size_t i : {at(1, 0), at(0, 1), at(last - 1, last), at(last, last - 1)})
        expected[i] = clRed;
    EXPECT_EQ(outlined(pixels, kImageSize, clRed, Neighbourhood::Four), expected);
}

// Within a selection only the selected pixels change, and what lies outside
// it still has its outline drawn where the selection allows.
TEST(Outline, AMaskKeepsTheOutlineToTheSelection)
{
    const std::vector<Colour> before = image({
        "......",
        ".##...",
        ".##...",
        "......",
        "....#.",
        "......",
    });
    // The right half, columns 3 to 5.
    std::array<bool, 36> rightHalf{};
    // i % 6 is the column, so in the second row the indices 9, 10 and 11 are selected.
    for (std::size_t i = 0; i < rightHalf.size(); ++i)
        rightHalf[i] = i % 6 >= 3;
    // The black block in columns 1 and 2 is not selected, yet (3, 1) and (3, 2) turn red: the mask
    // limits where the pen paints, not which pixels count as the picture. The olive left of column
    // 3 stays olive.
    EXPECT_EQ(picture(outlined(before, 6, clRed, Neighbourhood::Four, rightHalf), 6),
        rows({
            "......",
            ".##o..",
            ".##o..",
            "....o.",
            "...o#o",
            "....o.",
        }));
    // Corners add (3, 0), which touches the block at (2, 1), and (3, 3), which touches both the
    // block at (2, 2) and the single pixel at (4, 4).
    EXPECT_EQ(picture(outlined(before, 6, clRed, Neighbourhood::Eight, rightHalf), 6),
        rows({
            "...o..",
            ".##o..",
            ".##o..",
            "...ooo",
            "...o#o",
            "...ooo",
        }));

    const std::array<bool, 36> nothing{};
    EXPECT_EQ(outlined(before, 6, clRed, Neighbourhood::Four, nothing), before);
    const std::array<bool, 35> tooShort{};
    EXPECT_EQ(outlined(before, 6, clRed, Neighbourhood::Four, tooShort), before);
}

// Ten pixels in two rows of five are no square: size 3 would need nine, and neither 0 nor -1 is
// the side of an image.
TEST(Outline, PixelsOfTheWrongNumberAreReturnedAsTheyAre)
{
    const std::vector<Colour> pixels = image({"#....", "....."});
    EXPECT_EQ(outlined(pixels, 3, clRed, Neighbourhood::Four), pixels);
    EXPECT_EQ(outlined(pixels, 0, clRed, Neighbourhood::Four), pixels);
    // One flag for each of the ten pixels, all set, so the mask permits every change and the size
    // is what keeps the pixels as they are.
    std::array<bool, 10> all{};
    all.fill(true);
    EXPECT_EQ(outlined(pixels, -1, clRed, Neighbourhood::Eight, all), pixels);
}

} // namespace
} // namespace tesmora
