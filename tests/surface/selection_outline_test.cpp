// The outline of a selection along the grid lines, drawn as text: each pixel
// is a cell between grid lines, 'x' when selected; a segment of the outline
// is '-' or '|' along its grid line with '+' at its two ends, so a run that
// should have been one segment shows a '+' where it was broken.
#include "surface/selection_outline.h"

#include "tests/support/pictures.h"
#include "tests/support/selection_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::rows;
using testing::selectionOf;

// Pixels run from 0 to kSize - 1, but grid lines from 0 to kSize, so the far side of the image is
// the grid line kSize itself.
constexpr int kSize = Selection::kSize;

// The width x height pixels from `from` onward, with the grid corners
// around them.
std::string drawing(const Selection& s, const Outline& outline, Point from, int width, int height)
{
    // Grid lines and cells alternate, with one more line than cells: 3 pixels take 7 characters.
    // Even positions are grid lines and odd ones the cells between them.
    const int columns = 2 * width + 1;
    std::vector<std::string> lines(static_cast<std::size_t>(2 * height + 1), std::string(columns, ' '));
    // Writes a character at a grid corner, replacing what is there. Corners outside the window are
    // dropped, so a segment may reach beyond the part shown.
    const auto put = [&](int cx, int cy, char c) {
        const int col = 2 * (cx - from.x);
        const int row = 2 * (cy - from.y);
        if (col >= 0 && row >= 0 && col < columns && row < 2 * height + 1)
            lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = c;
    };
    // Doubled coordinates: a corner (x, y) is at (2x, 2y), the middle of an
    // edge between two corners at an odd one.
    const auto putDoubled = [&](int dx, int dy, char c) {
        const int col = dx - 2 * from.x;
        const int row = dy - 2 * from.y;
        if (col < 0 || row < 0 || col >= columns || row >= 2 * height + 1)
            return;
        char& at = lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        // An empty place, or one holding the same character, takes c. Where a '-' and a '|' cross,
        // the result is '+', as at the shared corner in the corner to corner case.
        at = at == ' ' || at == c ? c : '+';
    };
    // A pixel is marked at the odd position between its grid lines: the one at from lands in row
    // 1, column 1.
    for (int y = from.y; y < from.y + height; ++y)
        for (int x = from.x; x < from.x + width; ++x)
            if (s.contains({x, y}))
                lines[static_cast<std::size_t>(2 * (y - from.y) + 1)][static_cast<std::size_t>(2 * (x - from.x) + 1)] =
                    'x';
    // Both ends are left out, since they get their '+' below. A segment from x = 1 to x = 4 covers
    // the doubled positions 3 to 7, which gives the five dashes of the rectangle's sides.
    for (const GridSegment& g : outline.horizontal)
        for (int d = 2 * g.from.x + 1; d < 2 * g.to.x; ++d)
            putDoubled(d, 2 * g.from.y, '-');
    for (const GridSegment& g : outline.vertical)
        for (int d = 2 * g.from.y + 1; d < 2 * g.to.y; ++d)
            putDoubled(2 * g.from.x, d, '|');
    // Each segment marks its own two ends, so a side delivered in two pieces has a '+' in its
    // middle and no longer matches the expected drawing.
    for (const std::vector<GridSegment>* segments : {&outline.horizontal, &outline.vertical})
        for (const GridSegment& g : *segments) {
            put(g.from.x, g.from.y, '+');
            put(g.to.x, g.to.y, '+');
        }
    // Every line is led by a line break; the test below relies on this form when it measures the
    // expected drawing.
    std::string out;
    for (const std::string& line : lines)
        out += '\n' + line;
    return out;
}

TEST(SelectionOutline, RunsAlongTheGridLinesAroundTheSelectedPixels)
{
    const struct {
        const char* name;
        Selection selection;
        std::string expected;
        // The number of segments is compared besides the drawing, because the same segment
        // delivered twice would look no different there. The ring has 2 outer and 2 inner sides in
        // each direction, hence 4 and 4.
        std::size_t horizontal;
        std::size_t vertical;
    } cases[] = {
        {"a rectangle: its four sides", Selection::rectangle({1, 1}, {3, 2}),
            rows({
                "         ",
                "         ",
                "  +-----+",
                "  |x x x|",
                "  |     |",
                "  |x x x|",
                "  +-----+",
            }),
            2, 2},
        {"one pixel", Selection::rectangle({2, 1}, {2, 1}),
            rows({
                "         ",
                "         ",
                "    +-+  ",
                "    |x|  ",
                "    +-+  ",
                "         ",
                "         ",
            }),
            2, 2},
        {"an L", selectionOf({"x..", "x..", "xxx"}),
            rows({
                "+-+      ",
                "|x|      ",
                "| |      ",
                "|x|      ",
                "| +---+  ",
                "|x x x|  ",
                "+-----+  ",
            }),
            3, 3},
        {"a ring: outside and inside", selectionOf({"xxxx", "x..x", "x..x", "xxxx"}),
            rows({
                "+-------+",
                "|x x x x|",
                "| +---+ |",
                "|x|   |x|",
                "| |   | |",
                "|x|   |x|",
                "| +---+ |",
                "|x x x x|",
                "+-------+",
            }),
            4, 4},
        // Two pixels meeting at a corner: each grid line through the corner
        // is one straight run.
        {"corner to corner", selectionOf({"x.", ".x"}),
            rows({
                "+-+  ",
                "|x|  ",
                "+-+-+",
                "  |x|",
                "  +-+",
            }),
            3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outline outline = outlineOf(c.selection);
        // The text begins with a line break, so the second one, found at position 10 for the
        // rectangle, gives a line of 9 characters and thus 9 / 2 = 4 pixels.
        const int width = static_cast<int>(c.expected.find('\n', 1) - 1) / 2;
        // There is one line break for each line: 7 lines make (7 - 1) / 2 = 3 pixels of height.
        const int height = static_cast<int>(std::count(c.expected.begin(), c.expected.end(), '\n') - 1) / 2;
        EXPECT_EQ(drawing(c.selection, outline, {0, 0}, width, height), c.expected);
        EXPECT_EQ(outline.horizontal.size(), c.horizontal);
        EXPECT_EQ(outline.vertical.size(), c.vertical);
    }
}

TEST(SelectionOutline, SegmentsAreOrderedAndRunFromTheirStartToTheirEnd)
{
    // The L is shifted to (2, 3) so that x and y cannot be swapped unnoticed. The lists are
    // compared in order: horizontal segments from top to bottom, each from left to right, and
    // vertical ones from left to right, each from top to bottom. The middle horizontal one, at y =
    // 5, is the upper side of the foot.
    const Outline outline = outlineOf(selectionOf({"x..", "x..", "xxx"}, {2, 3}));
    const std::vector<GridSegment> horizontal{{{2, 3}, {3, 3}}, {{3, 5}, {5, 5}}, {{2, 6}, {5, 6}}};
    const std::vector<GridSegment> vertical{{{2, 3}, {2, 6}}, {{3, 3}, {3, 5}}, {{5, 5}, {5, 6}}};
    EXPECT_EQ(outline.horizontal, horizontal);
    EXPECT_EQ(outline.vertical, vertical);
}

TEST(SelectionOutline, FollowsTheImageEdgeWhereTheSelectionMeetsIt)
{
    const Outline all = outlineOf(Selection::all());
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    EXPECT_EQ(all.horizontal, (std::vector<GridSegment>{{{0, 0}, {kSize, 0}}, {{0, kSize}, {kSize, kSize}}}));
    EXPECT_EQ(all.vertical, (std::vector<GridSegment>{{{0, 0}, {0, kSize}}, {{kSize, 0}, {kSize, kSize}}}));

    const Selection corner = Selection::rectangle({30, 30}, {40, 40});
    EXPECT_EQ(drawing(corner, outlineOf(corner), {29, 29}, 3, 3),
        rows({
            "       ",
            "       ",
            "  +---+",
            "  |x x|",
            "  |   |",
            "  |x x|",
            "  +---+",
        }));
    // With no pixel selected there is no border, and neither list gets a segment.
    EXPECT_TRUE(outlineOf(Selection()).empty());
}

} // namespace
} // namespace tesmora
