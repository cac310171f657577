// The selection: which pixels a rectangle, a colour or a combination of them
// selects, and what it answers about them.
#include "surface/selection.h"

#include "tests/support/pictures.h"
#include "tests/support/selection_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::imageOf;
using testing::marks;
using testing::rows;
using testing::selectionOf;

constexpr int kSize = Selection::kSize;

// Names a point in failure messages, for example (4,3).
std::string toString(Point p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// Any two opposite corners describe the same rectangle, and both belong to it: columns 1 to 4 and
// rows 1 to 3 make 4 * 3 = 12 pixels, whichever corner was pressed first.
TEST(Selection, ARectangleHoldsBothCornersWhicheverWayTheDragWent)
{
    const std::string expected = rows({
        "......",
        ".xxxx.",
        ".xxxx.",
        ".xxxx.",
        "......",
    });
    const struct {
        Point pressed;
        Point released;
    } drags[] = {
        {{1, 1}, {4, 3}}, // down and right
        {{4, 3}, {1, 1}}, // up and left
        {{4, 1}, {1, 3}}, // down and left
        {{1, 3}, {4, 1}}, // up and right
    };
    for (const auto& d : drags) {
        const Selection s = Selection::rectangle(d.pressed, d.released);
        EXPECT_EQ(marks(s, {0, 0}, 6, 5), expected) << toString(d.pressed) << " to " << toString(d.released);
        EXPECT_EQ(s.count(), 12);
    }
    // A click selects the one pixel.
    EXPECT_EQ(marks(Selection::rectangle({2, 1}, {2, 1}), {0, 0}, 4, 3), rows({"....", "..x.", "...."}));
}

TEST(Selection, ARectangleIsClippedToTheImage)
{
    const struct {
        const char* name;
        Point pressed;
        Point released;
        // The top left pixel of the part that is compared as text, four pixels wide.
        Point window;
        std::string expected;
        // Counts the whole selection, so it also notices pixels selected outside the window. From
        // (-3, -2) to (2, 1) the columns 0 to 2 and the rows 0 and 1 remain, which makes 6.
        int count;
    } cases[] = {
        {"from above and left of the image", {-3, -2}, {2, 1}, {0, 0}, rows({"xxx.", "xxx.", "...."}), 6},
        {"out past the bottom right", {30, 29}, {40, 35}, {28, 28}, rows({"....", "..xx", "..xx", "..xx"}), 6},
        {"dragged out across the left edge", {1, 30}, {-5, 31}, {0, 28}, rows({"....", "....", "xx..", "xx.."}), 4},
        {"across the whole image and beyond", {-1, 40}, {45, -7}, {0, 0}, rows({"xxxx", "xxxx"}), kSize * kSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Selection s = Selection::rectangle(c.pressed, c.released);
        // Each row of the expected text has one line break, so their number is the height of the
        // window.
        const int height = static_cast<int>(std::count(c.expected.begin(), c.expected.end(), '\n'));
        EXPECT_EQ(marks(s, c.window, 4, height), c.expected);
        EXPECT_EQ(s.count(), c.count);
    }
    // Wholly outside, nothing is selected.
    EXPECT_TRUE(Selection::rectangle({-5, 3}, {-1, 9}).empty());
    // Clipping must drop the pixels outside, not pull the corners in: moved to the nearest pixel,
    // both corners here would end up at (31, 31) and select it.
    EXPECT_TRUE(Selection::rectangle({40, 40}, {32, 32}).empty());
}

// The black pixel at (2, 2) touches the clicked block only corner to
// corner: the flood fill's 4-connection leaves it out, and only the colour
// everywhere takes it in.
TEST(Selection, ByColourReachesConnectedPixelsAsTheFloodFillOrAllOfThem)
{
    // Picture of 8 black and 5 red pixels in the top left of the image. The black pixel at (4, 3)
    // is cut off from the others by the red column, and the red one at (5, 0) stands alone.
    const Surface image = imageOf({
        "##...r",
        "##.r..",
        "..#r..",
        ".##r#.",
        "...r..",
    });
    // From (2, 3) the connected reach finds (1, 3) and (2, 2), but not (1, 1), which meets (2, 2)
    // only at a corner. Everywhere ignores position, so clicking the red (3, 1) also selects (5,
    // 0).
    const struct {
        const char* name;
        Point clicked;
        ColourReach reach;
        std::string expected;
    } cases[] = {
        {"black, connected", {0, 0}, ColourReach::Connected,
            rows({
                "xx....",
                "xx....",
                "......",
                "......",
                "......",
            })},
        {"black, connected from the corner's other side", {2, 3}, ColourReach::Connected,
            rows({
                "......",
                "......",
                "..x...",
                ".xx...",
                "......",
            })},
        {"black, everywhere", {0, 0}, ColourReach::Everywhere,
            rows({
                "xx....",
                "xx....",
                "..x...",
                ".xx.x.",
                "......",
            })},
        {"red, connected", {3, 2}, ColourReach::Connected,
            rows({
                "......",
                "...x..",
                "...x..",
                "...x..",
                "...x..",
            })},
        {"red, everywhere", {3, 1}, ColourReach::Everywhere,
            rows({
                ".....x",
                "...x..",
                "...x..",
                "...x..",
                "...x..",
            })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marks(Selection::byColour(image, c.clicked, c.reach), {0, 0}, 6, 5), c.expected);
    }
    // The olive around the picture is one region with the rest of the image.
    const Selection olive = Selection::byColour(image, {0, 2}, ColourReach::Connected);
    EXPECT_TRUE(olive.contains({31, 31}));
    // All the image but the 13 drawn pixels. Even the olive at (2, 1), shut in on three sides, is
    // reached by way of the top row.
    EXPECT_EQ(olive.count(), kSize * kSize - 13);
}

TEST(Selection, AClickOutsideTheImageSelectsNothing)
{
    const Surface image = imageOf({"#"});
    // One point just past each of the four sides; kSize is the first column or row that no longer
    // exists. There is no clicked pixel to take a colour from, so even the reach that ignores
    // position selects nothing.
    for (const Point p : {Point{-1, 0}, Point{0, -1}, Point{kSize, 3}, Point{3, kSize}})
        for (const ColourReach reach : {ColourReach::Connected, ColourReach::Everywhere})
            EXPECT_TRUE(Selection::byColour(image, p, reach).empty()) << toString(p);
}

TEST(Selection, AddAndTakeAway)
{
    const Selection a = Selection::rectangle({0, 0}, {3, 2});
    const Selection b = Selection::rectangle({2, 1}, {5, 3});
    // add() and takeAway() change the selection they are called on, so each part starts from a
    // fresh copy of a. The two rectangles share columns 2 and 3 in rows 1 and 2: the union holds
    // these once, and the difference loses just these four pixels.
    Selection united = a;
    united.add(b);
    EXPECT_EQ(marks(united, {0, 0}, 7, 5),
        rows({
            "xxxx...",
            "xxxxxx.",
            "xxxxxx.",
            "..xxxx.",
            ".......",
        }));
    Selection difference = a;
    difference.takeAway(b);
    EXPECT_EQ(marks(difference, {0, 0}, 7, 5),
        rows({
            "xxxx...",
            "xx.....",
            "xx.....",
            ".......",
            ".......",
        }));
    // Taking away what is not there changes nothing; taking it all leaves
    // nothing.
    Selection unchanged = a;
    unchanged.takeAway(Selection::rectangle({10, 10}, {12, 12}));
    EXPECT_EQ(unchanged, a);
    Selection none = a;
    none.takeAway(Selection::all());
    EXPECT_TRUE(none.empty());
    Selection whole = a;
    whole.add(Selection::all());
    EXPECT_TRUE(whole.isAll());
}

TEST(Selection, AnswersWhatItHolds)
{
    // Bounds include left and top but not right and bottom, so the single pixel (7, 9) has the
    // bounds 7, 9, 8, 10. The two pixels apart are (3, 4) and (7, 6), which gives 3, 4, 8, 7. An
    // empty selection has no bounds at all, rather than a rectangle of size zero.
    const struct {
        const char* name;
        Selection selection;
        int count;
        std::optional<Rect> bounds;
    } cases[] = {
        {"nothing", Selection(), 0, std::nullopt},
        {"everything", Selection::all(), kSize * kSize, Rect{0, 0, kSize, kSize}},
        {"one pixel", Selection::rectangle({7, 9}, {7, 9}), 1, Rect{7, 9, 8, 10}},
        {"two apart", selectionOf({"x....", ".....", "....x"}, {3, 4}), 2, Rect{3, 4, 8, 7}},
        {"an L", selectionOf({"x..", "x..", "xxx"}, {28, 29}), 5, Rect{28, 29, 31, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.count(), c.count);
        EXPECT_EQ(c.selection.empty(), c.count == 0);
        // An ASSERT, because the lines below dereference the bounds: it ends the test if one side
        // has a value and the other has none.
        ASSERT_EQ(c.selection.bounds().has_value(), c.bounds.has_value());
        if (c.bounds) {
            const Rect b = *c.selection.bounds();
            EXPECT_EQ(b.left, c.bounds->left);
            EXPECT_EQ(b.top, c.bounds->top);
            EXPECT_EQ(b.right, c.bounds->right);
            EXPECT_EQ(b.bottom, c.bounds->bottom);
        }
    }
    // Outside the image nothing is selected, even with everything selected,
    // and selecting there does nothing.
    Selection s = Selection::all();
    EXPECT_FALSE(s.contains({-1, 0}));
    EXPECT_FALSE(s.contains({0, kSize}));
    Selection none;
    // In an index counted row by row, (kSize, 0) would be the same place as (0, 1), so x and y
    // each have to be checked against the image before a pixel is marked.
    none.select({kSize, 0});
    none.select({-1, -1});
    EXPECT_TRUE(none.empty());
    none.select({4, 5});
    EXPECT_TRUE(none.contains({4, 5}));
    none.deselect({4, 5});
    EXPECT_TRUE(none.empty());
}

TEST(Selection, MovedItDropsWhatLeavesTheImage)
{
    const Selection l = selectionOf({"x..", "x..", "xxx"}, {1, 1});
    // The L covers (1, 1), (1, 2), (1, 3), (2, 3) and (3, 3). Moved by 2 and -1 its top reaches
    // row 0 and its foot column 5, so nothing is lost.
    EXPECT_EQ(marks(l.movedBy(2, -1), {0, 0}, 6, 4),
        rows({
            "...x..",
            "...x..",
            "...xxx",
            "......",
        }));
    // The upright part would land in column -1 and is dropped; of the foot, (2, 3) and (3, 3)
    // arrive at (0, 3) and (1, 3).
    EXPECT_EQ(marks(l.movedBy(-2, 0), {0, 0}, 6, 4),
        rows({
            "......",
            "......",
            "......",
            "xx....",
        }));
    // What has left the image is forgotten, so moving back restores only the two pixels that
    // stayed inside. movedBy() returns a new selection, and l itself can be used again.
    EXPECT_EQ(l.movedBy(-2, 0).movedBy(2, 0), selectionOf({"...", "...", ".xx"}, {1, 1}));
    // A move by the full width takes even column 0 to kSize, just outside the image.
    EXPECT_TRUE(l.movedBy(kSize, 0).empty());
    // A distance far larger than the image has to give an empty selection as well, so a target
    // must be checked against the image before it is used as a position.
    EXPECT_TRUE(l.movedBy(0, -1'000'000'000).empty());
}

} // namespace
} // namespace tesmora
