/*
 * Checks where the three pictures of a preview tile go, what is painted in and around them, and
 * how enlarged() turns pixels into blocks. tileWidth() and tileHeight() give the size that
 * tileLayout() needs, and its boxes then steer composeTile() as well as the expectations. Small
 * surfaces are written by picture() and read back by letters(), both through kLetters. Larger
 * areas are compared pixel by pixel and the mismatches counted, so that a failure gives one number
 * instead of a message for each pixel.
 */
#include "surface/preview_tile.h"

#include "surface/enlarge.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace tesmora::preview {
namespace {

// letters() knows a pixel by its colour alone, so these four must differ from each other and from
// olive and white.
constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kGrey = rgb(64, 64, 64);

// One letter a pixel: R, G, B, o for olive, W for white and g for the grey.
const std::map<char, Colour> kLetters{
    {'R', kRed}, {'G', kGreen}, {'B', kBlue}, {'o', clOlive}, {'W', clWhite}, {'g', kGrey}};

// The rows come as one string without separators, and the height follows from its length: six
// letters at width 3 make two rows. A letter missing from kLetters makes at() throw.
Surface picture(int width, std::string_view rows)
{
    const int height = static_cast<int>(rows.size()) / width;
    Surface s(width, height);
    // With width 3, letter 5 goes to x = 5 % 3 = 2 and y = 5 / 3 = 1.
    for (int i = 0; i < width * height; ++i)
        s.SetPixel(i % width, i / width, kLetters.at(rows[static_cast<std::size_t>(i)]));
    return s;
}

// The box of the surface in the same letters, row after row.
std::string letters(const Surface& s, const Rect& box)
{
    std::string out;
    // The right and bottom sides are not part of the box: {0, 0, 6, 4} gives 6 * 4 = 24 letters.
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            // Stays '?' when the colour has no letter, which no expected text contains.
            char letter = '?';
            for (const auto& [l, c] : kLetters) {
                if (c == s.GetPixel(x, y))
                    letter = l;
            }
            out += letter;
        }
    }
    return out;
}

// A box as its corners, to compare and to print.
std::string corners(const Rect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
        std::to_string(r.bottom) + ")";
}

// Right and bottom are exclusive, as in letters(), so a box from 8 to 104 is 96 pixels wide.
bool inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST(PreviewTile, LaysThePicturesOutInACentredColumn)
{
    // The 32 x 32 image: real size, twice, then three by three, with 8
    // pixels around and between them.
    EXPECT_EQ(tileWidth(32), 112);
    // The height is 32 + 64 + 96 for the pictures and four gaps of 8. The width above is that of
    // the widest picture, 3 * 32, and a margin of 8 on both sides.
    EXPECT_EQ(tileHeight(32), 224);
    // In the first tile the real-size picture starts at (112 - 32) / 2 = 40 and the doubled one at
    // (112 - 64) / 2 = 24. The second tile is 8 wider and 10 taller, which moves every box by 4
    // and 5. In the third the tiled box still ends at (104, 216), beyond the tile's 100 x 200.
    const struct {
        int width, height;
        Rect actual, doubled, tiled;
    } cases[] = {
        {112, 224, {40, 8, 72, 40}, {24, 48, 88, 112}, {8, 120, 104, 216}},
        // A larger tile, as on a screen of scale below 1: the column centred.
        {120, 234, {44, 13, 76, 45}, {28, 53, 92, 117}, {12, 125, 108, 221}},
        // A smaller one keeps the column at the corner; the rest is cut.
        {100, 200, {40, 8, 72, 40}, {24, 48, 88, 112}, {8, 120, 104, 216}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const TileLayout layout = tileLayout(32, 32, c.width, c.height);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(corners(layout.actual), corners(c.actual));
        EXPECT_EQ(corners(layout.doubled), corners(c.doubled));
        EXPECT_EQ(corners(layout.tiled), corners(c.tiled));
    }
}

TEST(PreviewTile, ShowsTheImageOnceTwiceAsLargeAndTiledWithTheBackdropForOlive)
{
    const Surface image = picture(3,
        "RoG"
        "oBo");
    const TileLayout layout = tileLayout(3, 2, tileWidth(3), tileHeight(2));
    // Both backdrop colours are the same grey, so the squares cannot be told apart and olive reads
    // as 'g' wherever it lies.
    const Surface tile = composeTile(image, {kGrey, kGrey}, layout);
    EXPECT_EQ(letters(tile, layout.actual),
        "RgG"
        "gBg");
    EXPECT_EQ(letters(tile, layout.doubled),
        "RRggGG"
        "RRggGG"
        "ggBBgg"
        "ggBBgg");
    EXPECT_EQ(letters(tile, layout.tiled),
        "RgGRgGRgG"
        "gBggBggBg"
        "RgGRgGRgG"
        "gBggBggBg"
        "RgGRgGRgG"
        "gBggBggBg");
    int stray = 0;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            const bool picture =
                inside(layout.actual, x, y) || inside(layout.doubled, x, y) || inside(layout.tiled, x, y);
            // Counts a pixel that lies outside all three boxes and is not grey, such as one
            // painted a step too far.
            stray += !picture && tile.GetPixel(x, y) != kGrey ? 1 : 0;
        }
    }
    EXPECT_EQ(stray, 0) << "the backdrop everywhere else";
}

TEST(PreviewTile, ACheckerboardShowsThroughOliveInSquaresFromTheCorner)
{
    const Surface image(32, 32, clOlive);
    Surface withDot = image;
    withDot.SetPixel(0, 0, kRed);
    const TileLayout layout = tileLayout(32, 32, tileWidth(32), tileHeight(32));
    const Surface tile = composeTile(withDot, {clWhite, kGrey}, layout);
    int wrong = 0;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            // Squares are counted from the corner of the tile, not of each picture, so the pattern
            // runs on unbroken through margins and pictures. The first square has the sum 0 and is
            // white; its neighbours to the right and below are grey.
            const bool dark = (x / kCheckerSquare + y / kCheckerSquare) % 2 != 0;
            // The red pixel appears once at real size, as a 2 x 2 block when doubled, and nine
            // times in the tiled box, at every 32nd pixel both ways.
            const bool dot = (x == layout.actual.left && y == layout.actual.top) ||
                (inside(layout.doubled, x, y) && x < layout.doubled.left + 2 && y < layout.doubled.top + 2) ||
                (inside(layout.tiled, x, y) && (x - layout.tiled.left) % 32 == 0 && (y - layout.tiled.top) % 32 == 0);
            // The dot is asked for first because the picture covers the backdrop; the squares show
            // only where the image is olive or absent.
            const Colour expected = dot ? kRed : dark ? kGrey : clWhite;
            wrong += tile.GetPixel(x, y) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Enlarged, MakesEveryPixelABlockOfTheFactor)
{
    const Surface image = picture(3,
        "RoG"
        "oBW");
    EXPECT_EQ(letters(enlarged(image, 2), {0, 0, 6, 4}),
        "RRooGG"
        "RRooGG"
        "ooBBWW"
        "ooBBWW");
    const Surface eight = enlarged(image, 8);
    EXPECT_EQ(eight.width(), 24);
    EXPECT_EQ(eight.height(), 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
        // Dividing by the factor leads back to the source pixel: x = 16 to 23 all give column 2,
        // the last one.
        for (int x = 0; x < 24; ++x)
            wrong += eight.GetPixel(x, y) != image.GetPixel(x / 8, y / 8) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(letters(enlarged(image, 1), {0, 0, 3, 2}), letters(image, {0, 0, 3, 2}));
}

} // namespace
} // namespace tesmora::preview
