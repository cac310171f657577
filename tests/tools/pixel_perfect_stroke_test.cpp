// The pen drawing one pixel thin: L corners taken back as the stroke goes.
#include "tools/pixel_perfect_stroke.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {
namespace {

// Pictures use '.' for olive, '#' for the pen's black, 'w' for white and
// '?' for anything else.
std::string picture(const Surface& s)
{
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        out += '\n';
        for (int x = 0; x < s.width(); ++x) {
            const Colour c = s.GetPixel(x, y);
            out += c == clOlive ? '.' : c == clBlack ? '#' : c == clWhite ? 'w' : '?';
        }
    }
    return out;
}

std::string rows(const std::vector<std::string_view>& lines)
{
    std::string out;
    for (const std::string_view line : lines) {
        out += '\n';
        out += line;
    }
    return out;
}

Surface fromPicture(const std::vector<std::string_view>& lines)
{
    Surface s(static_cast<int>(lines.front().size()), static_cast<int>(lines.size()), clOlive);
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            if (lines[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'w')
                s.SetPixel(x, y, clWhite);
        }
    }
    return s;
}

void apply(Surface& image, const PixelPerfectStep& step)
{
    if (step.restore)
        image.SetPixel(step.restore->at.x, step.restore->at.y, step.restore->colour);
    if (step.paint)
        image.SetPixel(step.paint->x, step.paint->y, clBlack);
}

// A pen stroke through the pointer's places as the pen tool makes it: the
// press pixel, then a segment to each place the pointer moved or was
// released. Gives every step, in order.
std::vector<PixelPerfectStep> penStroke(Surface& image, const std::vector<Point>& places)
{
    PixelPerfectStroke stroke(image);
    std::vector<PixelPerfectStep> steps{stroke.add(places.front())};
    apply(image, steps.back());
    for (std::size_t i = 1; i < places.size(); ++i) {
        for (const PixelPerfectStep& step : stroke.addSegment(places[i - 1], places[i])) {
            apply(image, step);
            steps.push_back(step);
        }
    }
    return steps;
}

// The same places with the plain pen: each segment a line and its end.
void plainPenStroke(Surface& image, const std::vector<Point>& places)
{
    image.pen = Pen{clBlack, PenMode::Copy};
    image.SetPixel(places.front().x, places.front().y, clBlack);
    for (std::size_t i = 1; i < places.size(); ++i) {
        image.MoveTo(places[i - 1].x, places[i - 1].y);
        image.LineTo(places[i].x, places[i].y);
        image.SetPixel(places[i].x, places[i].y, clBlack);
    }
}

TEST(PixelPerfectStroke, TakesBackTheCornerOfEveryL)
{
    const struct {
        const char* name;
        std::vector<Point> places;
        std::vector<std::string_view> expected;
    } cases[] = {
        {"a click paints its pixel", {{3, 3}},
            {
                "......",
                "......",
                "......",
                "...#..",
                "......",
                "......",
            }},
        {"a click released where it was pressed", {{3, 3}, {3, 3}},
            {
                "......",
                "......",
                "......",
                "...#..",
                "......",
                "......",
            }},
        {"a staircase becomes a diagonal", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}},
            {
                "#.....",
                ".#....",
                "..#...",
                "...#..",
                "....#.",
                "......",
            }},
        {"a right angle between two segments loses its corner", {{0, 1}, {4, 1}, {4, 5}},
            {
                "......",
                "####..",
                "....#.",
                "....#.",
                "....#.",
                "....#.",
            }},
    };
    for (const auto& c : cases) {
        Surface image(6, 6, clOlive);
        penStroke(image, c.places);
        EXPECT_EQ(picture(image), rows(c.expected)) << c.name;
    }
}

// A slow drag along a curve reaches each pixel across an edge from the last,
// so the plain pen leaves a two-pixel-thick corner at every turn.
TEST(PixelPerfectStroke, ACurveComesOutOnePixelThin)
{
    const std::vector<Point> places = {{1, 8}, {1, 7}, {1, 6}, {1, 5}, {2, 5}, {2, 4}, {2, 3}, {3, 3}, {3, 2}, {4, 2},
        {5, 2}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    Surface plain(10, 10, clOlive);
    plainPenStroke(plain, places);
    EXPECT_EQ(picture(plain),
        rows({
            "..........",
            ".....####.",
            "...###....",
            "..##......",
            "..#.......",
            ".##.......",
            ".#........",
            ".#........",
            ".#........",
            "..........",
        }));
    Surface thin(10, 10, clOlive);
    penStroke(thin, places);
    EXPECT_EQ(picture(thin),
        rows({
            "..........",
            ".....####.",
            "....#.....",
            "...#......",
            "..#.......",
            "..#.......",
            ".#........",
            ".#........",
            ".#........",
            "..........",
        }));
}

TEST(PixelPerfectStroke, StrokesWithoutLCornersAreThePlainPens)
{
    const std::vector<Point> strokes[] = {
        {{1, 1}, {9, 1}},
        {{2, 0}, {2, 9}},
        {{0, 0}, {9, 9}},
        {{0, 9}, {8, 5}},
        // Fast moves: the lines between the places step diagonally.
        {{0, 0}, {3, 1}, {5, 4}, {9, 5}},
        // Pointers far outside, whose lines cost no more than their pixels
        // in the image.
        {{1, 1}, {-2'000'000'000, 1}, {-2'000'000'000, 3}, {1, 3}},
        {{5, 5}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {5, 6}},
    };
    for (const std::vector<Point>& places : strokes) {
        Surface plain(10, 10, clOlive);
        plainPenStroke(plain, places);
        Surface thin(10, 10, clOlive);
        penStroke(thin, places);
        EXPECT_EQ(picture(thin), picture(plain));
    }
}

// What a stroke keeps on one passage stays when another passage of it turns
// there.
TEST(PixelPerfectStroke, AStrokeOverItselfKeepsWhatItDrew)
{
    const struct {
        const char* name;
        std::vector<Point> places;
        std::vector<std::string_view> expected;
    } cases[] = {
        {"along a row and back", {{1, 1}, {5, 1}, {1, 1}},
            {
                "......",
                ".#####",
                "......",
                "......",
                "......",
                "......",
            }},
        // Down the column, round, and back across it: the turn back at
        // (2, 2) is an L, but the column keeps that pixel.
        {"across its own column", {{2, 0}, {2, 4}, {3, 4}, {4, 3}, {4, 2}, {3, 2}, {2, 2}, {2, 1}},
            {
                "..#...",
                "..#...",
                "..##..",
                "..#.#.",
                "...#..",
                "......",
            }},
        // Back onto the press pixel and off it sideways: an L whose corner
        // the stroke also kept as its first pixel.
        {"back over the press", {{1, 1}, {2, 1}, {1, 1}, {1, 2}},
            {
                "......",
                ".##...",
                ".#....",
                "......",
                "......",
                "......",
            }},
    };
    for (const auto& c : cases) {
        Surface image(6, 6, clOlive);
        penStroke(image, c.places);
        EXPECT_EQ(picture(image), rows(c.expected)) << c.name;
    }
}

TEST(PixelPerfectStroke, ACornerGoesBackToTheColourBeforeTheStroke)
{
    const std::vector<std::string_view> background = {
        "wwwwww",
        "wwwwww",
        "wwwwww",
        "......",
        "......",
        "......",
    };
    const struct {
        const char* name;
        std::vector<Point> places;
        std::vector<std::string_view> expected;
    } cases[] = {
        {"a staircase over two colours", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}},
            {
                "#wwwww",
                "w#wwww",
                "ww#www",
                "...#..",
                "....#.",
                "......",
            }},
        // The stroke paints (1, 0), takes it back, paints it again and
        // takes it back again: it is white both times, never black.
        {"a corner reached twice", {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {0, 0}},
            {
                "#wwwww",
                "w#wwww",
                "wwwwww",
                "......",
                "......",
                "......",
            }},
    };
    for (const auto& c : cases) {
        Surface image = fromPicture(background);
        penStroke(image, c.places);
        EXPECT_EQ(picture(image), rows(c.expected)) << c.name;
    }
}

// Random strokes that wander in and out of a 32 x 32 image.
std::vector<std::vector<Point>> randomStrokes()
{
    std::mt19937 random(20240613);
    std::uniform_int_distribution<int> place(-12, 43);
    std::uniform_int_distribution<int> nudge(-2, 2);
    std::vector<std::vector<Point>> strokes;
    for (int n = 0; n < 300; ++n) {
        std::vector<Point> places{{place(random), place(random)}};
        for (int i = 0; i < 40; ++i) {
            const Point last = places.back();
            // Mostly small moves, as a slow hand makes, some long ones.
            places.push_back(i % 7 == 0 ? Point{place(random), place(random)}
                                        : Point{last.x + nudge(random), last.y + nudge(random)});
        }
        strokes.push_back(places);
    }
    return strokes;
}

// What the drag shows is what the release leaves: a pixel is taken back only
// at the very next pixel the stroke paints, never later, and only a pixel in
// the image. And the stroke never paints where the plain pen would not.
TEST(PixelPerfectStroke, DecidesEachCornerAtTheNextPixel)
{
    for (const std::vector<Point>& places : randomStrokes()) {
        Surface image(32, 32, clOlive);
        const std::vector<PixelPerfectStep> steps = penStroke(image, places);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            ASSERT_TRUE(steps[i].paint);
            if (steps[i].restore) {
                ASSERT_GT(i, 0U);
                EXPECT_EQ(steps[i].restore->at, *steps[i - 1].paint);
                EXPECT_TRUE(image.contains(steps[i].restore->at.x, steps[i].restore->at.y));
            }
        }
        Surface plain(32, 32, clOlive);
        plainPenStroke(plain, places);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (image.GetPixel(x, y) == clBlack) {
                    ASSERT_EQ(plain.GetPixel(x, y), clBlack) << x << ", " << y;
                }
            }
        }
    }
}

// A segment's pixels far outside the image are left out, and no pixel in the
// image comes out otherwise than with every pixel of the line fed in.
TEST(PixelPerfectStroke, PixelsFarOutsideChangeNothingInTheImage)
{
    const Rect everywhere{-1000, -1000, 1000, 1000};
    for (const std::vector<Point>& places : randomStrokes()) {
        Surface segments(32, 32, clOlive);
        penStroke(segments, places);

        Surface every(32, 32, clOlive);
        PixelPerfectStroke stroke(every);
        apply(every, stroke.add(places.front()));
        for (std::size_t i = 1; i < places.size(); ++i) {
            for (const Point p : linePixels(places[i - 1], places[i], everywhere))
                apply(every, stroke.add(p));
            apply(every, stroke.add(places[i]));
        }
        ASSERT_EQ(picture(segments), picture(every));
    }
}

} // namespace
} // namespace tesmora
