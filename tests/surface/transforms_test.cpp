/*
 * Checks two functions that take pixels row by row and return new ones: transformed, which moves
 * them, and withColourReplaced, which swaps one colour for another. Moves are compared with small
 * hand-written results, then tried on a full-size random image against rules that need no expected
 * picture, such as how many repeats bring it back and which pairs undo each other. The replacement
 * is checked over whole pictures and then within a selection.
 */
#include "surface/transforms.h"

#include "core/image_size.h"
#include "tests/support/pictures.h"
#include "tests/support/selection_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {
namespace {

// A 4 x 4 picture written row by row, one letter a pixel, each letter its
// own colour; no two pixels share one, so any misplaced pixel shows.
std::vector<Colour> picture(std::string_view rows)
{
    std::vector<Colour> pixels;
    for (const char c : rows)
        pixels.push_back(static_cast<Colour>(c));
    return pixels;
}

// Reverses picture, and suits only pixels made there, because the cast to char cannot hold a full
// colour. The letter a becomes colour 97 and comes back as a.
std::string letters(const std::vector<Colour>& pixels)
{
    std::string s;
    for (const Colour c : pixels)
        s += static_cast<char>(c);
    return s;
}

TEST(Transforms, MovesEveryPixelWhereTheCommandSays)
{
    // abcd
    // efgh
    // ijkl
    // mnop
    const std::vector<Colour> source = picture("abcdefghijklmnop");
    // The rows of each string join into 16 letters. In a right turn the pixel at (x, y) goes to (3
    // - y, x): a at (0, 0) ends at (3, 0), and m at (0, 3) ends at (0, 0). Shifts move by one and
    // wrap, so the row or column pushed out returns on the opposite side.
    const struct {
        Transform transform;
        std::string_view expected;
    } cases[] = {
        {Transform::FlipLeftRight,
            "dcba"
            "hgfe"
            "lkji"
            "ponm"},
        {Transform::FlipTopBottom,
            "mnop"
            "ijkl"
            "efgh"
            "abcd"},
        {Transform::RotateRight,
            "miea"
            "njfb"
            "okgc"
            "plhd"},
        {Transform::RotateLeft,
            "dhlp"
            "cgko"
            "bfjn"
            "aeim"},
        {Transform::Rotate180,
            "ponm"
            "lkji"
            "hgfe"
            "dcba"},
        {Transform::ShiftUp,
            "efgh"
            "ijkl"
            "mnop"
            "abcd"},
        {Transform::ShiftDown,
            "mnop"
            "abcd"
            "efgh"
            "ijkl"},
        {Transform::ShiftLeft,
            "bcda"
            "fghe"
            "jkli"
            "nopm"},
        {Transform::ShiftRight,
            "dabc"
            "hefg"
            "lijk"
            "pmno"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(letters(transformed(source, 4, c.transform)), c.expected) << static_cast<int>(c.transform);
}

std::vector<Colour> noisyImage()
{
    // The fixed seed gives the same image in each run, and random colours leave no symmetry that
    // could make a wrong move look right.
    std::mt19937 random(7);
    std::vector<Colour> pixels(static_cast<std::size_t>(kImageSize * kImageSize));
    for (Colour& c : pixels)
        c = random() & 0xFFFFFFu;
    return pixels;
}

std::vector<Colour> repeated(std::vector<Colour> pixels, Transform transform, int times)
{
    for (int i = 0; i < times; ++i)
        pixels = transformed(pixels, kImageSize, transform);
    return pixels;
}

TEST(Transforms, RepeatedUntilBackGiveTheImageBackAndNotBefore)
{
    const std::vector<Colour> image = noisyImage();
    const struct {
        Transform transform;
        int period;
    } cases[] = {
        {Transform::FlipLeftRight, 2},
        {Transform::FlipTopBottom, 2},
        {Transform::RotateRight, 4},
        {Transform::RotateLeft, 4},
        {Transform::Rotate180, 2},
        {Transform::ShiftUp, kImageSize},
        {Transform::ShiftDown, kImageSize},
        {Transform::ShiftLeft, kImageSize},
        {Transform::ShiftRight, kImageSize},
    };
    for (const auto& c : cases) {
        // A transform that did nothing would pass the check after this loop, but fails here. A
        // right turn is tried 1, 2 and 3 times, then 4, each count starting again from the
        // original image.
        for (int times = 1; times < c.period; ++times)
            EXPECT_NE(repeated(image, c.transform, times), image) << static_cast<int>(c.transform) << " x" << times;
        EXPECT_EQ(repeated(image, c.transform, c.period), image) << static_cast<int>(c.transform);
    }
}

TEST(Transforms, EachHasItsInverseAmongThem)
{
    const std::vector<Colour> image = noisyImage();
    const auto then = [](const std::vector<Colour>& pixels, Transform first, Transform second) {
        return transformed(transformed(pixels, kImageSize, first), kImageSize, second);
    };
    // One order is enough: the moves only rearrange pixels, so if a left turn undoes a right turn,
    // the reverse holds too. The flips and the half turn undo themselves, as their period of 2
    // shows.
    EXPECT_EQ(then(image, Transform::RotateRight, Transform::RotateLeft), image);
    EXPECT_EQ(then(image, Transform::ShiftUp, Transform::ShiftDown), image);
    EXPECT_EQ(then(image, Transform::ShiftLeft, Transform::ShiftRight), image);
    EXPECT_EQ(then(image, Transform::RotateRight, Transform::RotateRight),
        transformed(image, kImageSize, Transform::Rotate180));
    EXPECT_EQ(then(image, Transform::FlipLeftRight, Transform::FlipTopBottom),
        transformed(image, kImageSize, Transform::Rotate180));
}

TEST(Transforms, PixelsOfAnotherSizeAreLeftAsTheyAre)
{
    const std::vector<Colour> five = picture("abcde");
    // Side 2 needs 4 pixels and side 0 needs none, so five pixels fit neither.
    EXPECT_EQ(transformed(five, 2, Transform::RotateRight), five);
    EXPECT_EQ(transformed(five, 0, Transform::FlipLeftRight), five);
}

TEST(Transforms, ReplacingAColourReachesEveryAreaOfItAndNothingElse)
{
    // Three areas of x, none touching another, one of them olive-bordered;
    // near colours (x + 1) stay.
    constexpr Colour x = 0x00336699u;
    // One step away in the lowest byte, so a match with any tolerance would catch it.
    constexpr Colour near = x + 1;
    // x, o for olive, n for near, w for white, L for lime.
    const auto pixels = [&](std::string_view rows) {
        std::vector<Colour> p;
        for (const char c : rows)
            p.push_back(c == 'x' ? x : c == 'o' ? clOlive : c == 'n' ? near : c == 'w' ? clWhite : clLime);
        return p;
    };
    // The x pixels at (0, 0), (2, 0), (3, 2) and (0, 3) do not touch, so a flood fill from one of
    // them would miss the rest.
    const std::vector<Colour> image = pixels("xoxn"
                                             "ooon"
                                             "nwox"
                                             "xwoo");
    const std::vector<Colour> expected = pixels("LoLn"
                                                "ooon"
                                                "nwoL"
                                                "Lwoo");
    EXPECT_EQ(withColourReplaced(image, x, clLime), expected);

    // Olive, the transparent colour, is a colour like any other here.
    std::vector<Colour> noOlive = image;
    std::ranges::replace(noOlive, clOlive, clBlue);
    EXPECT_EQ(withColourReplaced(image, clOlive, clBlue), noOlive);
    // And it can be painted in.
    EXPECT_EQ(
        withColourReplaced(withColourReplaced(image, x, clOlive), clOlive, x), withColourReplaced(image, clOlive, x));
}

// Within a selection, only the selected pixels of the colour change: the
// red ones outside it, and the selected pixels of other colours, stay.
TEST(Transforms, ReplacingAColourInASelectionKeepsToIt)
{
    using testing::colours;
    using testing::imageOf;
    using testing::rows;
    const Surface image = imageOf({
        "rr.r",
        "r#rr",
        "rrgr",
    });
    // The ring leaves out its centre (1, 1) and column 3, so the red pixels at (3, 0), (3, 1) and
    // (3, 2) stay red. The selected pixels (2, 0) and (2, 2) stay because they are not red.
    const Selection ring = testing::selectionOf({
        "xxx.",
        "x.x.",
        "xxx.",
    });
    Surface replaced(kImageSize, kImageSize);
    replaced.assignPixels(withColourReplaced(image.pixels(), testing::clRed, clBlue, ring));
    EXPECT_EQ(colours(replaced, {0, 0}, 4, 3),
        rows({
            "bb.r",
            "b#br",
            "bbgr",
        }));
    // Everything selected is the plain replacement; nothing selected changes
    // nothing.
    EXPECT_EQ(withColourReplaced(image.pixels(), testing::clRed, clBlue, Selection::all()),
        withColourReplaced(image.pixels(), testing::clRed, clBlue));
    // An empty selection lets no pixel change here, unlike in the clip painter, which draws
    // unrestricted when nothing is selected.
    EXPECT_EQ(withColourReplaced(image.pixels(), testing::clRed, clBlue, Selection()),
        std::vector<Colour>(image.pixels().begin(), image.pixels().end()));
}

} // namespace
} // namespace tesmora
