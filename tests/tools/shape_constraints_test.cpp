// Shift on the shape tools: a line's end snapped to the clean pixel-art
// directions, and a box cut to a square.
#include "tests/support/pictures.h"
#include "tools/image_painter.h"
#include "tools/shape_constraints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tesmora {
namespace {

using testing::picture;
using testing::rows;

using i64 = std::int64_t;
using PixelSet = std::set<std::pair<int, int>>;

std::string describe(Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

Point offsetBy(Point p, Point d) { return {p.x + d.x, p.y + d.y}; }

// The line as the line tool leaves it: from the press up to the end, the
// end pixel left out.
void drawLine(Surface& s, Point from, Point to)
{
    s.MoveTo(from.x, from.y);
    s.LineTo(to.x, to.y);
}

PixelSet blackPixels(const Surface& s)
{
    PixelSet out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            if (s.GetPixel(x, y) == clBlack)
                out.insert({x, y});
        }
    }
    return out;
}

// --- Lines ------------------------------------------------------------------

TEST(SnapLineEnd, EachOfTheSixteenDirections)
{
    // Pointers a little off each direction, as offsets from the press.
    const struct {
        const char* name;
        Point pointer;
        Point end;
    } cases[] = {
        {"east", {9, 1}, {9, 0}},
        {"east by south-east", {9, 3}, {8, 4}},
        // 5.5 steps along the diagonal: of two equally near ends, the farther.
        {"south-east", {6, 5}, {6, 6}},
        {"south by south-east", {3, 9}, {4, 8}},
        {"south", {1, 9}, {0, 9}},
        {"south by south-west", {-3, 9}, {-4, 8}},
        {"south-west", {-5, 6}, {-6, 6}},
        {"west by south-west", {-9, 3}, {-8, 4}},
        {"west", {-9, -1}, {-9, 0}},
        {"west by north-west", {-9, -3}, {-8, -4}},
        {"north-west", {-6, -5}, {-6, -6}},
        {"north by north-west", {-3, -9}, {-4, -8}},
        {"north", {-1, -9}, {0, -9}},
        {"north by north-east", {3, -9}, {4, -8}},
        {"north-east", {5, -6}, {6, -6}},
        {"east by north-east", {9, -3}, {8, -4}},
    };
    const Point start{10, 10};
    Surface star(21, 21, clOlive);
    for (const auto& c : cases) {
        const Point end = snapLineEnd(start, offsetBy(start, c.pointer));
        EXPECT_EQ(end, offsetBy(start, c.end)) << c.name << ": " << describe(end);
        drawLine(star, start, end);
    }
    // Every line starts at the centre and leaves out its end pixel; the 2:1
    // lines go in runs of exactly two.
    EXPECT_EQ(picture(star, 21, 21),
        rows({
            ".....................",
            ".....................",
            "..........#..........",
            ".......#..#..#.......",
            ".......#..#..#.......",
            ".....#..#.#.#..#.....",
            "......#.#.#.#.#......",
            "...##..#.###.#..##...",
            ".....##.#####.##.....",
            ".......#######.......",
            "..#################..",
            ".......#######.......",
            ".....##.#####.##.....",
            "...##..#.###.#..##...",
            "......#.#.#.#.#......",
            ".....#..#.#.#..#.....",
            ".......#..#..#.......",
            ".......#..#..#.......",
            "..........#..........",
            ".....................",
            ".....................",
        }));
}

// The sixteen directions as single steps, counter-clockwise from east on
// screen.
const Point kSteps[] = {{1, 0}, {2, -1}, {1, -1}, {1, -2}, {0, -1}, {-1, -2}, {-1, -1}, {-2, -1}, {-1, 0}, {-2, 1},
    {-1, 1}, {-1, 2}, {0, 1}, {1, 2}, {1, 1}, {2, 1}};

double angleBetween(Point a, Point b)
{
    const double d = std::abs(std::atan2(a.y, a.x) - std::atan2(b.y, b.x));
    return std::min(d, 2 * std::numbers::pi - d);
}

// Every pointer near the press, against the rule worked out the long way:
// the direction nearest by angle (never a tie), the whole number of steps
// nearest to the pointer (the farther of two), and the line the editor
// draws to that end made of exactly the clean line's pixels.
TEST(SnapLineEnd, NearestDirectionAndLengthAndACleanLineForEveryPointer)
{
    constexpr int reach = 24;
    const Point start{40, 40};
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const Point pointer{dx, dy};
            SCOPED_TRACE(describe(pointer));
            const Point end = snapLineEnd(start, offsetBy(start, pointer));
            if (dx == 0 && dy == 0) {
                EXPECT_EQ(end, start);
                continue;
            }

            std::vector<std::pair<double, Point>> byAngle;
            for (const Point step : kSteps)
                byAngle.emplace_back(angleBetween(pointer, step), step);
            std::ranges::sort(byAngle, {}, &std::pair<double, Point>::first);
            ASSERT_GT(byAngle[1].first - byAngle[0].first, 1e-9) << "two directions equally near";
            const Point u = byAngle[0].second;

            int steps = 0;
            i64 best = INT64_MAX;
            for (int k = 0; k <= 2 * reach; ++k) {
                const i64 ex = dx - i64{k} * u.x;
                const i64 ey = dy - i64{k} * u.y;
                if (ex * ex + ey * ey <= best) {
                    best = ex * ex + ey * ey;
                    steps = k;
                }
            }
            ASSERT_GE(steps, 1);
            ASSERT_EQ(end, offsetBy(start, {steps * u.x, steps * u.y}));

            // One pixel per step along the longer axis, the other axis moving
            // on every pixel (45 degrees), every second pixel (2:1) or never.
            PixelSet clean;
            const bool xMajor = std::abs(u.x) >= std::abs(u.y);
            const int along = std::max(std::abs(u.x), std::abs(u.y));
            const int across = std::min(std::abs(u.x), std::abs(u.y));
            for (int i = 0; i < steps * along; ++i) {
                const int a = i;
                const int b = i * across / along;
                const int ox = (xMajor ? a : b) * (u.x > 0 ? 1 : -1);
                const int oy = (xMajor ? b : a) * (u.y > 0 ? 1 : -1);
                clean.insert({start.x + ox, start.y + oy});
            }
            Surface s(81, 81, clOlive);
            drawLine(s, start, end);
            EXPECT_EQ(blackPixels(s), clean);
        }
    }
}

TEST(SnapLineEnd, APointerBetweenTwoDirectionsTakesTheNearer)
{
    const struct {
        Point pointer;
        Point end;
    } cases[] = {
        // 11.3 degrees: 11.3 from east, 15.3 from the 2:1 slope.
        {{10, 2}, {10, 0}},
        // 16.7 degrees: nearer the 2:1 slope at 26.6.
        {{10, 3}, {10, 5}},
        // Either side of the boundary between east and 2:1, at tan = sqrt(5) - 2
        // = 0.23607: 4/17 = 0.23529 and 9/38 = 0.23684.
        {{17, 4}, {17, 0}},
        {{38, 9}, {34, 17}},
        // Either side of the boundary between 2:1 and 45 degrees, at
        // tan = (sqrt(10) - 1) / 3 = 0.72076: 18/25 = 0.72 and 13/18 = 0.72222.
        {{25, 18}, {28, 14}},
        {{18, 13}, {16, 16}},
        // The same boundaries turned and mirrored.
        {{-4, -17}, {0, -17}},
        {{-9, 38}, {-17, 34}},
        {{18, -25}, {14, -28}},
        {{-13, -18}, {-16, -16}},
    };
    const Point start{3, 5};
    for (const auto& c : cases) {
        EXPECT_EQ(snapLineEnd(start, offsetBy(start, c.pointer)), offsetBy(start, c.end)) << describe(c.pointer);
    }
}

// Offsets across the whole range of coordinates decide exactly, and an end
// beyond the range is shortened to a clean end within it.
TEST(SnapLineEnd, ExactAndWithinRangeForFarPointers)
{
    // The widest run, INT_MAX - INT_MIN = 2^32 - 1, times each boundary's
    // tangent, sqrt(5) - 2 and (sqrt(10) - 1) / 3, rounded down: a rise one
    // more is past the boundary. Their squares need more than 64 bits.
    constexpr i64 flatOrHalf = 1013904242;
    constexpr i64 halfOrDiagonal = 3095637277;
    const Point start{INT_MIN, INT_MIN};
    const auto slopeOf = [&](i64 pointerRise) {
        const Point end = snapLineEnd(start, {INT_MAX, static_cast<int>(INT_MIN + pointerRise)});
        const i64 run = i64{end.x} - start.x;
        const i64 rise = i64{end.y} - start.y;
        EXPECT_GT(run, 0);
        return rise == 0 ? 0.0 : static_cast<double>(rise) / static_cast<double>(run);
    };
    EXPECT_EQ(slopeOf(flatOrHalf), 0.0);
    EXPECT_EQ(slopeOf(flatOrHalf + 1), 0.5);
    EXPECT_EQ(slopeOf(halfOrDiagonal), 0.5);
    EXPECT_EQ(slopeOf(halfOrDiagonal + 1), 1.0);
    EXPECT_EQ(snapLineEnd(start, {INT_MAX, INT_MIN + 1}), (Point{INT_MAX, INT_MIN}));

    // 2:1 with 54 steps would pass INT_MAX; 50 reach it exactly.
    EXPECT_EQ(snapLineEnd({INT_MAX - 100, 0}, {INT_MAX, 72}), (Point{INT_MAX, 50}));
    EXPECT_EQ(snapLineEnd({INT_MIN + 100, 0}, {INT_MIN, -72}), (Point{INT_MIN, -50}));
}

// --- Squares ----------------------------------------------------------------

TEST(SquareCorner, CutsTheLongerSideFromThePressTowardThePointer)
{
    const struct {
        const char* name;
        Point pointer;
        Point corner;
    } cases[] = {
        {"right and down, wider", {6, 4}, {4, 4}},
        {"right and down, taller", {2, 5}, {2, 2}},
        {"left and down, wider", {-6, 4}, {-4, 4}},
        {"left and down, taller", {-2, 5}, {-2, 2}},
        {"right and up, wider", {6, -4}, {4, -4}},
        {"right and up, taller", {2, -5}, {2, -2}},
        {"left and up, wider", {-6, -4}, {-4, -4}},
        {"left and up, taller", {-2, -5}, {-2, -2}},
        {"already square", {-3, 3}, {-3, 3}},
        {"along the press row", {5, 0}, {0, 0}},
        {"along the press column", {0, -5}, {0, 0}},
        {"on the press", {0, 0}, {0, 0}},
    };
    const Point start{10, 10};
    for (const auto& c : cases) {
        EXPECT_EQ(squareCorner(start, offsetBy(start, c.pointer)), offsetBy(start, c.corner)) << c.name;
    }
    EXPECT_EQ(squareCorner({INT_MIN, INT_MAX}, {INT_MAX, INT_MIN + 1}), (Point{INT_MAX - 1, INT_MIN + 1}));
}

// The four drags from one press, each with the pointer further out one way
// than the other, as the rectangle and ellipse tools leave them: each figure
// is a square, or the circle in one, on its own side of the press.
TEST(SquareCorner, SquaresAndCirclesFromEachDragDirection)
{
    const Point start{6, 6};
    const Point pointers[] = {{12, 10}, {2, 12}, {0, 2}, {10, 0}};
    const struct {
        const char* name;
        void (*draw)(Painter&, Point, Point);
        std::vector<std::string_view> expected;
    } cases[] = {
        {"outline", [](Painter& p, Point a, Point b) { p.rectangle(a, b, FillMode::Outline); },
            {
                ".............",
                ".............",
                "..#########..",
                "..#...#...#..",
                "..#...#...#..",
                "..#...#...#..",
                "..#########..",
                "..#...#...#..",
                "..#...#...#..",
                "..#...#...#..",
                "..#########..",
                ".............",
                ".............",
            }},
        {"circle", [](Painter& p, Point a, Point b) { p.ellipse(a, b, FillMode::Outline); },
            {
                ".............",
                ".............",
                "...###.###...",
                "..#...#...#..",
                "..#...#...#..",
                "..#...#...#..",
                "...###.###...",
                "..#...#...#..",
                "..#...#...#..",
                "..#...#...#..",
                "...###.###...",
                ".............",
                ".............",
            }},
    };
    for (const auto& c : cases) {
        Surface image(13, 13, clOlive);
        const EditorState state;
        ImagePainter painter(image, state);
        painter.useInk(Ink::Pen);
        for (const Point pointer : pointers)
            c.draw(painter, start, squareCorner(start, pointer));
        EXPECT_EQ(picture(image, 13, 13), rows(c.expected)) << c.name;
    }
}

} // namespace
} // namespace tesmora
