/*
 * Pins down, pixel by pixel, how the drawing surface and its stretching code behave: which pixels
 * a call paints, in what colour, and what clipping and extreme coordinates do to the result. The
 * helpers turn surfaces into text or into sets of coordinates. Tests compare these with hand-drawn
 * pictures, with the rule worked out one pixel at a time, or with the same figure drawn on a
 * larger surface or with another pen. Tests build their own surfaces, so they share no state. They
 * lean on a new surface being white, with a black pen that copies.
 */
#include "surface/canvas.h"
#include "surface/rescale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesmora {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Pictures use '.' for white, '#' for black and 'o' for lime.
char symbolOf(Colour c)
{
    // The fixtures use only the three known symbols, so a pixel of any other colour turns into '?'
    // and makes the picture comparison fail instead of passing for white.
    switch (c) {
    case clWhite: return '.';
    case clBlack: return '#';
    case clLime: return 'o';
    default: return '?';
    }
}

// Undoes symbolOf for the three known symbols. Anything else, '?' included, becomes white, so only
// pictures made of those three survive a round trip.
Colour colourOf(char symbol)
{
    switch (symbol) {
    case '#': return clBlack;
    case 'o': return clLime;
    default: return clWhite;
    }
}

std::string picture(const Surface& s)
{
    // Each row is preceded by a newline, so the text starts with one and a failed comparison
    // prints the two pictures as aligned blocks. rows() must build its text the same way, or equal
    // pictures would compare unequal.
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        out += '\n';
        for (int x = 0; x < s.width(); ++x) {
            out += symbolOf(s.GetPixel(x, y));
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
    // The first line sets the width, so there must be at least one line and no later line may be
    // shorter: the characters are indexed without a bounds check.
    Surface s(static_cast<int>(lines.front().size()), static_cast<int>(lines.size()));
    int y = 0;
    for (const std::string_view line : lines) {
        for (int x = 0; x < s.width(); ++x) {
            s.SetPixel(x, y, colourOf(line[static_cast<std::size_t>(x)]));
        }
        ++y;
    }
    return s;
}

// Every pixel a different colour, so any change to any pixel shows.
Surface patterned(int w, int h)
{
    // The casts wrap at 256 (column 15 gives 258, stored as 2), but 17 and 29 are odd, so no value
    // repeats within 256 columns or rows. The constant third component keeps every pixel away from
    // pure black and pure white.
    Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            s.SetPixel(x, y, rgb(static_cast<std::uint8_t>(17 * x + 3), static_cast<std::uint8_t>(29 * y + 5), 0x5A));
        }
    }
    return s;
}

Surface randomSurface(int w, int h, unsigned seed)
{
    Surface s(w, h);
    // The generator's sequence is fixed by the standard, so a seed gives the same surface on every
    // platform and a failure can be reproduced. The mask below clears the top byte, leaving 24
    // bits of colour.
    std::mt19937 gen(seed);
    for (Colour& c : s.writablePixels()) {
        c = gen() & 0x00FFFFFFu;
    }
    return s;
}

// The loops follow the size of the first surface, so both must be equally large. Pixels that a
// smaller second surface lacks read as clInvalid and count as changed, while extra ones in a
// larger surface go unnoticed.
PixelSet changedPixels(const Surface& before, const Surface& after)
{
    PixelSet out;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (before.GetPixel(x, y) != after.GetPixel(x, y)) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

// A set can't tell a pixel painted once from one painted twice, which is why the XOR tests exist
// beside the copy-mode ones. Its order is by x, then by y, so begin() is the topmost pixel of the
// leftmost column.
PixelSet pixelsOfColour(const Surface& s, Colour c)
{
    PixelSet out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            if (s.GetPixel(x, y) == c) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

// Compares the two runs of pixels and nothing else. Pen, brush and write count are ignored, and so
// is the shape: a 2 x 3 and a 3 x 2 surface with the same sequence would be equal.
bool samePixels(const Surface& a, const Surface& b) { return std::ranges::equal(a.pixels(), b.pixels()); }

// The part of a big surface that a small one at (ox, oy) would show.
Surface window(const Surface& big, int ox, int oy, int w, int h)
{
    Surface s(w, h);
    // BitBlt clips, so whatever part of the window lies outside the big surface stays white. The
    // clipping tests for lines, ellipses and stretches therefore rest on BitBlt, which has its own
    // tests against a per-pixel rule further down.
    BitBlt(s, 0, 0, w, h, big, ox, oy);
    return s;
}

std::string describe(const Rect& r)
{
    return "box (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
        std::to_string(r.bottom) + ")";
}

// The three figures the editor XORs as previews, each as a function of a box.
enum class Figure { Line, FocusRect, Ellipse };

// A line reads the box as start and end point and stops one pixel short of (right, bottom), while
// the other two read it as a box that may be given backward. The line also moves the pen position,
// and the focus rectangle ignores the pen.
void drawFigure(Surface& s, Figure f, const Rect& r)
{
    switch (f) {
    case Figure::Line:
        s.MoveTo(r.left, r.top);
        s.LineTo(r.right, r.bottom);
        break;
    case Figure::FocusRect: s.DrawFocusRect(r); break;
    // The last four arguments are the points that fix the start and end rays of the arc. Giving
    // the same point twice makes the rays coincide, which draws the whole outline and not an empty
    // arc.
    case Figure::Ellipse: s.Arc(r.left, r.top, r.right, r.bottom, r.left, r.top, r.left, r.top); break;
    }
}

// Calls f for every box whose corners lie in [lo, hi) on both axes.
void forEachBox(int lo, int hi, const std::function<void(const Rect&)>& f)
{
    // The four corners run independently, so backward and one-pixel boxes come up as well as
    // ordinary ones. The number of calls is the fourth power of the range: -3 to 10 gives 13
    // values and 28,561 boxes, so widening it soon becomes slow.
    for (int l = lo; l < hi; ++l) {
        for (int t = lo; t < hi; ++t) {
            for (int r = lo; r < hi; ++r) {
                for (int b = lo; b < hi; ++b) {
                    f(Rect{l, t, r, b});
                }
            }
        }
    }
}

// --- Pixels ---------------------------------------------------------------

TEST(SurfaceTest, OutsideTheSurfaceReadsInvalidAndIgnoresWrites)
{
    Surface s = patterned(4, 3);
    const Surface before = s;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {-1, 0}, {0, -1}, {4, 0}, {0, 3}, {4, 3}, {INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MIN}}) {
        EXPECT_EQ(s.GetPixel(x, y), clInvalid) << x << ", " << y;
        s.SetPixel(x, y, clBlack);
    }
    EXPECT_TRUE(samePixels(s, before));
    // Also fixes the storage order: pixels run row by row, so the last one of a 4 x 3 surface is
    // (3, 2). The pattern gives each pixel its own colour, so no other pixel could match by
    // chance.
    EXPECT_EQ(s.GetPixel(3, 2), before.pixels().back());
}

// The write count says when a copy of the pixels may have gone stale, so it
// moves with every call that may write a pixel and never with a read, nor
// with a call that finds nothing to draw.
TEST(SurfaceTest, WriteCountMovesOnWritesAndNeverOnReads)
{
    struct Case {
        const char* name;
        std::function<void(Surface&)> act;
        bool writes;
    };
    // Serves as the far side of the copies. Some cases write to it and it keeps those changes for
    // later cases, which does no harm because only the write count of the surface under test is
    // looked at.
    Surface other = patterned(4, 4);
    const Rect onePixel{1, 1, 2, 2};
    const Rect quarter{0, 0, 2, 2};
    const Rect whole{0, 0, 4, 4};
    const Rect besideTheSurface{-3, 0, -3, 4};
    const Rect alongTheTop{0, 0, 3, 0};
    // The cases come in pairs around one condition. A 4 x 4 surface holds 16 pixels, so
    // assignPixels with 16 colours counts as a write and with 15 leaves the count alone; a line
    // from (0, 0) to (3, 0) paints three pixels, while one along column -3 paints none.
    const std::vector<Case> cases = {
        {"GetPixel", [](Surface& s) { (void)s.GetPixel(1, 1); }, false},
        {"row and pixels", [](Surface& s) { (void)(s.row(1)[1] + s.pixels()[5]); }, false},
        {"flood fill from a pixel not of the colour", [](Surface& s) { s.ExtFloodFill(1, 1, clBlack); }, false},
        {"flood fill of the brush colour", [](Surface& s) { s.ExtFloodFill(1, 1, clLime); }, false},
        {"focus rectangle of one pixel", [&](Surface& s) { s.DrawFocusRect(onePixel); }, false},
        {"line beside the surface", [&](Surface& s) { drawFigure(s, Figure::Line, besideTheSurface); }, false},
        {"SetPixel outside", [](Surface& s) { s.SetPixel(4, 0, clBlack); }, false},
        {"BitBlt from it", [&](Surface& s) { BitBlt(other, 0, 0, 4, 4, s, 0, 0); }, false},
        {"StretchBlt from it", [&](Surface& s) { StretchBlt(other, quarter, s, whole); }, false},
        {"SetPixel", [](Surface& s) { s.SetPixel(1, 1, clBlack); }, true},
        {"LineTo", [&](Surface& s) { drawFigure(s, Figure::Line, alongTheTop); }, true},
        {"FillRect", [&](Surface& s) { s.FillRect(quarter); }, true},
        {"DrawFocusRect", [&](Surface& s) { s.DrawFocusRect(whole); }, true},
        {"Arc", [](Surface& s) { s.Arc(0, 0, 4, 4, 0, 0, 0, 0); }, true},
        {"Ellipse", [](Surface& s) { s.Ellipse(0, 0, 4, 4); }, true},
        {"ExtFloodFill", [](Surface& s) { s.ExtFloodFill(1, 1, clWhite); }, true},
        {"BitBlt into it", [&](Surface& s) { BitBlt(s, 0, 0, 4, 4, other, 0, 0); }, true},
        {"StretchBlt into it", [&](Surface& s) { StretchBlt(s, whole, other, quarter); }, true},
        {"writableRow", [](Surface& s) { s.writableRow(2)[0] = clBlack; }, true},
        {"writablePixels", [](Surface& s) { s.writablePixels()[0] = clBlack; }, true},
        {"assignPixels", [](Surface& s) { s.assignPixels(std::vector<Colour>(16, clBlack)); }, true},
        {"assignPixels refused", [](Surface& s) { s.assignPixels(std::vector<Colour>(15, clBlack)); }, false},
    };
    for (const Case& c : cases) {
        // A fresh white surface per case keeps an earlier write from changing what a later fill
        // finds. The brush is set before the count is taken, so setting it can't be mistaken for a
        // write by the call under test.
        Surface s(4, 4);
        s.brush.color = clLime;
        const std::uint64_t before = s.writeCount();
        c.act(s);
        // Only whether the count moved is checked, not by how much, so a call may raise it once or
        // once per pixel.
        EXPECT_EQ(s.writeCount() != before, c.writes) << c.name;
    }
}

// --- LineTo ---------------------------------------------------------------

TEST(LineToTest, DrawsFromTheCurrentPositionWithoutTheEndPixel)
{
    struct Case {
        Point from;
        Point to;
        PixelSet expected;
    };
    // From (0, 0) to (6, 2) the exact y at x = 1 to 5 is 0.33, 0.67, 1, 1.33 and 1.67, which
    // rounds to 0, 1, 1, 1 and 2. Turning a line round can move a tied pixel: (0, 0) to (4, 1)
    // passes x = 2 at y = 0, but (4, 1) to (0, 0) passes it at y = 1.
    const std::vector<Case> cases = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}}},
        {{0, 0}, {6, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
        // At an exact half the minor coordinate stays with the start point,
        // so a pen segment toward (px + 1, py + 1) keeps to its row or column.
        {{3, 3}, {5, 4}, {{3, 3}, {4, 3}}},
        {{5, 4}, {3, 3}, {{5, 4}, {4, 4}}},
        {{3, 3}, {4, 5}, {{3, 3}, {3, 4}}},
        {{4, 5}, {3, 3}, {{4, 5}, {4, 4}}},
        {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {{4, 1}, {0, 0}, {{4, 1}, {3, 1}, {2, 1}, {1, 0}}},
        {{2, 2}, {2, 2}, {}},
    };
    for (const Case& c : cases) {
        Surface s(8, 8);
        s.MoveTo(c.from.x, c.from.y);
        s.LineTo(c.to.x, c.to.y);
        EXPECT_EQ(pixelsOfColour(s, clBlack), c.expected)
            << "(" << c.from.x << "," << c.from.y << ") -> (" << c.to.x << "," << c.to.y << ")";
        // The position moves to the end point even though that pixel is left unpainted, and the
        // zero-length case shows it stays put when nothing is drawn.
        EXPECT_EQ(s.penPos(), c.to);
    }
}

TEST(LineToTest, SuccessiveLinesContinueFromTheLastEndPoint)
{
    // Each line leaves out its end pixel, and the next one paints it as its start. The last line
    // ends at (0, 0), which the first already painted, so the frame closes with no gap and no
    // corner painted twice.
    Surface s(6, 4);
    s.MoveTo(0, 0);
    s.LineTo(5, 0);
    s.LineTo(5, 3);
    s.LineTo(0, 3);
    s.LineTo(0, 0);
    EXPECT_EQ(picture(s),
        rows({
            "######",
            "#....#",
            "#....#",
            "######",
        }));
}

// Every line on a small surface: one pixel per step along the longer axis,
// the minor coordinate the exact one rounded to nearest with halves going
// back toward the start, and each pixel drawn once, so XOR matches copy.
TEST(LineToTest, EveryLineIsOnePixelPerStepRoundedTowardTheStartOnTies)
{
    constexpr int size = 9;
    const Surface blank(size, size);
    const Surface base = patterned(size, size);
    for (int x0 = 0; x0 < size; ++x0) {
        for (int y0 = 0; y0 < size; ++y0) {
            for (int x1 = 0; x1 < size; ++x1) {
                for (int y1 = 0; y1 < size; ++y1) {
                    SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1 << ")");
                    Surface s = blank;
                    s.MoveTo(x0, y0);
                    s.LineTo(x1, y1);
                    const PixelSet drawn = pixelsOfColour(s, clBlack);

                    const int dx = x1 - x0;
                    const int dy = y1 - y0;
                    // Exact diagonals count as x-major, which makes no difference: both axes then
                    // advance by one each step.
                    const bool xMajor = std::abs(dx) >= std::abs(dy);
                    const int length = std::max(std::abs(dx), std::abs(dy));
                    const int rise = std::min(std::abs(dx), std::abs(dy));
                    ASSERT_EQ(static_cast<int>(drawn.size()), length);
                    std::set<int> steps;
                    for (const auto& [x, y] : drawn) {
                        // Position and offset are measured from the start as absolute values, so
                        // one pair of bounds serves all eight directions. That loses the sign, and
                        // the two sums below restore it.
                        const int step = xMajor ? std::abs(x - x0) : std::abs(y - y0);
                        const int offset = xMajor ? std::abs(y - y0) : std::abs(x - x0);
                        steps.insert(step);
                        // Round half down: offset - 1/2 < step * rise / length <= offset + 1/2.
                        EXPECT_LT(2 * offset * length - length, 2 * step * rise);
                        // Both bounds are the rounding rule times 2 * length, which keeps the
                        // check in whole numbers. For (0, 0) to (4, 1) at step 2, offset 0 gives
                        // -4 < 4 and 4 <= 4 and passes, while offset 1 needs 4 < 4 and fails, so
                        // the tie must stay with the start.
                        EXPECT_LE(2 * step * rise, 2 * offset * length + length);
                        // The distances to the two ends add up to the full length only when the
                        // pixel lies between them, so a pixel mirrored to the wrong side of the
                        // start is caught here.
                        EXPECT_EQ(std::abs(x - x0) + std::abs(x1 - x), std::abs(dx));
                        EXPECT_EQ(std::abs(y - y0) + std::abs(y1 - y), std::abs(dy));
                    }
                    // As many distinct steps as the length, none negative and the largest being
                    // length - 1, can only be 0 to length - 1, one pixel each. A zero-length line
                    // leaves the set empty, and rbegin() on it would be undefined, hence the guard
                    // below.
                    ASSERT_EQ(static_cast<int>(steps.size()), length);
                    if (length > 0) {
                        EXPECT_EQ(*steps.rbegin(), length - 1) << "the end pixel must not be drawn";
                    }

                    Surface xored = base;
                    // XOR with a non-zero colour changes a pixel on one visit and restores it on
                    // the second. A pixel drawn twice would thus be missing from the changed set,
                    // though it looks right in copy mode.
                    xored.pen = {clLime, PenMode::Xor};
                    xored.MoveTo(x0, y0);
                    xored.LineTo(x1, y1);
                    EXPECT_EQ(changedPixels(base, xored), drawn);
                    for (const auto& [px, py] : drawn) {
                        EXPECT_EQ(xored.GetPixel(px, py), base.GetPixel(px, py) ^ clLime);
                    }
                }
            }
        }
    }
}

TEST(LineToTest, ClippingKeepsThePixelsTheUnclippedLineWouldHave)
{
    constexpr int size = 8;
    constexpr int margin = 13;
    for (int x0 = -margin; x0 < size + margin; x0 += 3) {
        for (int y0 = -margin; y0 < size + margin; y0 += 4) {
            for (int x1 = -margin; x1 < size + margin; x1 += 4) {
                for (int y1 = -margin; y1 < size + margin; y1 += 3) {
                    Surface small(size, size);
                    small.MoveTo(x0, y0);
                    small.LineTo(x1, y1);
                    // Coordinates run from -13 to 20, so after adding the margin they lie in 0 to
                    // 33 and fit the 34 x 34 surface whole. A clipper that restarted the rounding
                    // where the line enters the small surface would shift later pixels and differ
                    // from this unclipped drawing.
                    Surface big(size + 2 * margin, size + 2 * margin);
                    big.MoveTo(x0 + margin, y0 + margin);
                    big.LineTo(x1 + margin, y1 + margin);
                    ASSERT_TRUE(samePixels(small, window(big, margin, margin, size, size)))
                        << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1 << ")";
                }
            }
        }
    }
}

TEST(LineToTest, FarAwayEndPointsAreClippedExactly)
{
    constexpr int million = 1'000'000;
    struct Case {
        Point from;
        Point to;
        std::function<bool(int, int)> expected;
    };
    // The spans reach 2^32 - 1, which an int can't hold, so clipping needs wider arithmetic. The
    // falling diagonal keeps x + y constant: INT_MAX + INT_MIN + 31 is 30, the sum its predicate
    // tests. In the last case the line stays in column INT_MIN and never meets the surface.
    const std::vector<Case> cases = {
        {{-million, -million}, {million, million}, [](int x, int y) { return x == y; }},
        {{16, -million}, {16, million}, [](int x, int) { return x == 16; }},
        // The exact line crosses x = 0 at y = 5.5: the tie goes to the start's
        // row, so the direction of the line decides that one pixel.
        {{-million, 5}, {million, 6}, [](int x, int y) { return y == (x == 0 ? 5 : 6); }},
        {{million, 6}, {-million, 5}, [](int, int y) { return y == 6; }},
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, [](int x, int y) { return x == y; }},
        {{INT_MAX, INT_MIN + 31}, {INT_MIN + 31, INT_MAX}, [](int x, int y) { return x + y == 30; }},
        {{INT_MIN, 3}, {INT_MAX, 3}, [](int, int y) { return y == 3; }},
        {{INT_MIN, INT_MIN}, {INT_MIN, INT_MAX}, [](int, int) { return false; }},
    };
    for (const Case& c : cases) {
        Surface s(32, 32);
        s.MoveTo(c.from.x, c.from.y);
        s.LineTo(c.to.x, c.to.y);
        PixelSet expected;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (c.expected(x, y)) {
                    expected.insert({x, y});
                }
            }
        }
        EXPECT_EQ(pixelsOfColour(s, clBlack), expected)
            << "(" << c.from.x << "," << c.from.y << ") -> (" << c.to.x << "," << c.to.y << ")";
        // The pen position is the end point as given, however far away, not the place where the
        // clipped line left the surface.
        EXPECT_EQ(s.penPos(), c.to);
    }
}

// The pixels a line paints, told without painting them: the same pixels as
// LineTo, clipped the same way, in order from the start a step at a time.
TEST(LinePixelsTest, TellsLineTosPixelsInOrder)
{
    constexpr int size = 8;
    constexpr int margin = 6;
    const Rect surface{0, 0, size, size};
    // Holds every end point the loops produce, so a line clipped to this box loses nothing and can
    // be checked in full, step by step.
    const Rect everywhere{-margin, -margin, size + margin, size + margin};
    for (int x0 = -margin; x0 < size + margin; x0 += 2) {
        for (int y0 = -margin; y0 < size + margin; y0 += 3) {
            for (int x1 = -margin; x1 < size + margin; x1 += 3) {
                for (int y1 = -margin; y1 < size + margin; y1 += 2) {
                    SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1 << ")");
                    const Point from{x0, y0};
                    const Point to{x1, y1};
                    Surface s(size, size);
                    s.MoveTo(x0, y0);
                    s.LineTo(x1, y1);
                    PixelSet told;
                    // Collecting into a set drops the order, so this part proves only which pixels
                    // are told. The order is checked on the unclipped list below.
                    for (const Point p : linePixels(from, to, surface))
                        told.insert({p.x, p.y});
                    ASSERT_EQ(told, pixelsOfColour(s, clBlack));

                    const std::vector<Point> whole = linePixels(from, to, everywhere);
                    ASSERT_EQ(static_cast<std::int64_t>(whole.size()), lineLength(from, to));
                    for (std::size_t i = 0; i < whole.size(); ++i) {
                        EXPECT_EQ(linePixel(from, to, static_cast<std::int64_t>(i)), whole[i]);
                        // The last pixel is compared with the end point itself, so the list must
                        // stop exactly one step short of it. A largest difference of 1 rules out
                        // both repeats and gaps, and the first linePixel check ties the list to
                        // its index.
                        const Point next = i + 1 < whole.size() ? whole[i + 1] : to;
                        EXPECT_EQ(std::max(std::abs(next.x - whole[i].x), std::abs(next.y - whole[i].y)), 1);
                    }
                    // The ends of the index range are part of the contract: -1 gives the start and
                    // the length gives the end point, though that pixel isn't painted. For a
                    // zero-length line both are the same point.
                    EXPECT_EQ(linePixel(from, to, -1), from);
                    EXPECT_EQ(linePixel(from, to, lineLength(from, to)), to);
                }
            }
        }
    }
    // However far the ends, only the pixels within the box are told.
    EXPECT_EQ(linePixels({INT_MIN, 3}, {INT_MAX, 3}, surface).size(), static_cast<std::size_t>(size));
    // From INT_MIN to INT_MAX is 2^32 - 1 steps, more than an int holds, which is why lengths and
    // indices are 64-bit. The y span of 2^31 is the shorter one and doesn't count.
    EXPECT_EQ(lineLength({INT_MIN, INT_MIN}, {INT_MAX, 0}), std::int64_t{UINT32_MAX});
    EXPECT_EQ(linePixel({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, std::int64_t{1} << 31), (Point{0, 0}));
    // This is the last painted pixel, one short of the end. Its exact y falls below 1 by one part
    // in 2^32 - 1, so it rounds to 1.
    EXPECT_EQ(linePixel({INT_MIN, 0}, {INT_MAX, 1}, std::int64_t{UINT32_MAX} - 1), (Point{INT_MAX - 1, 1}));
}

// --- Boxes ----------------------------------------------------------------

TEST(FillRectTest, PaintsTheBoxWithTheBrush)
{
    struct Case {
        Rect box;
        Rect covered; // Inclusive columns and rows, left > right when nothing.
    };
    // When right <= left the box covers right - 1 to left, and likewise down. So {4, 5, 1, 2}
    // paints columns 0 to 4 and rows 1 to 5, and {3, 3, 3, 3} isn't empty but covers 2 to 3 both
    // ways. With INT_MIN as the right edge, right - 1 no longer fits an int.
    const std::vector<Case> cases = {
        {{1, 2, 4, 5}, {1, 2, 3, 4}},
        {{4, 5, 1, 2}, {0, 1, 4, 5}},
        {{3, 3, 3, 3}, {2, 2, 3, 3}},
        {{5, 5, 6, 6}, {5, 5, 5, 5}},
        {{-5, -5, 2, 100}, {0, 0, 1, 7}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 7, 7}},
        {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {0, 0, 7, 7}},
        {{10, 10, 20, 20}, {1, 1, 0, 0}},
        {{-3, 2, 0, 4}, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        Surface s(8, 8);
        s.brush.color = clLime;
        // The XOR pen must have no effect here: FillRect uses the brush alone and overwrites. Were
        // the pen used, other colours would appear and the total of 64 below would fall short.
        s.pen = {clBlack, PenMode::Xor};
        s.FillRect(c.box);
        PixelSet expected;
        for (int y = c.covered.top; y <= c.covered.bottom; ++y) {
            for (int x = c.covered.left; x <= c.covered.right; ++x) {
                expected.insert({x, y});
            }
        }
        EXPECT_EQ(pixelsOfColour(s, clLime), expected) << describe(c.box);
        EXPECT_EQ(pixelsOfColour(s, clLime).size() + pixelsOfColour(s, clWhite).size(), 64u);
    }
}

// A box made from a press corner p and a pointer q as (p, q + 1) spans
// p .. q inclusive whichever way the pointer went; every figure stays inside
// that span and reaches all four of its sides.
TEST(BoxTest, EveryFigureSpansPressCornerToPointerInEitherDirection)
{
    constexpr int size = 7;
    for (int px = 0; px < size; ++px) {
        for (int py = 0; py < size; ++py) {
            for (int qx = 0; qx < size; ++qx) {
                for (int qy = 0; qy < size; ++qy) {
                    // The + 1 makes the box include the pointer's pixel in both directions. Press
                    // at 2 and pointer at 5 give 2 to 6, covering 2 to 5; press at 5 and pointer
                    // at 2 give left 5 and right 3, which covers right - 1 to left, again 2 to 5.
                    const Rect box{px, py, qx + 1, qy + 1};
                    SCOPED_TRACE(describe(box));
                    const int l = std::min(px, qx);
                    const int r = std::max(px, qx);
                    const int t = std::min(py, qy);
                    const int b = std::max(py, qy);

                    Surface filled(size, size);
                    filled.brush.color = clBlack;
                    filled.FillRect(box);
                    Surface ellipse(size, size);
                    ellipse.Arc(box.left, box.top, box.right, box.bottom, 0, 0, 0, 0);
                    // The focus rectangle inverts what is there, so on a black surface its dots
                    // turn white and can be collected by colour.
                    Surface focus(size, size, clBlack);
                    focus.DrawFocusRect(box);

                    for (const Surface* s : {&filled, &ellipse}) {
                        const PixelSet drawn = pixelsOfColour(*s, clBlack);
                        // The extremes start out crossed, so a figure that paints nothing leaves
                        // minX at 7 and fails, instead of passing as an empty match.
                        int minX = size, maxX = -1, minY = size, maxY = -1;
                        for (const auto& [x, y] : drawn) {
                            minX = std::min(minX, x);
                            maxX = std::max(maxX, x);
                            minY = std::min(minY, y);
                            maxY = std::max(maxY, y);
                        }
                        EXPECT_EQ(minX, l);
                        EXPECT_EQ(maxX, r);
                        EXPECT_EQ(minY, t);
                        EXPECT_EQ(maxY, b);
                    }
                    EXPECT_EQ(
                        pixelsOfColour(filled, clBlack).size(), static_cast<std::size_t>((r - l + 1) * (b - t + 1)));
                    // The focus rectangle is held only to staying on the border. It dots every
                    // other pixel, so a short side may have no dot, and a one-pixel box has none
                    // at all.
                    for (const auto& [x, y] : pixelsOfColour(focus, clWhite)) {
                        EXPECT_TRUE(x >= l && x <= r && y >= t && y <= b);
                        EXPECT_TRUE(x == l || x == r || y == t || y == b);
                    }
                }
            }
        }
    }
}

TEST(BoxTest, BackwardBoxesDrawLikeTheSameBoxDraggedForward)
{
    // Each pair covers the same pixels: right <= left covers right - 1 .. left.
    const std::vector<std::pair<Rect, Rect>> pairs = {
        {{6, 5, 1, 1}, {0, 0, 7, 6}},
        {{6, 1, 1, 5}, {0, 1, 7, 5}},
        {{1, 5, 6, 1}, {1, 0, 6, 6}},
        {{3, 3, 3, 3}, {2, 2, 4, 4}},
        {{9, 2, -2, 4}, {-3, 2, 10, 4}},
    };
    for (const auto& [backward, forward] : pairs) {
        SCOPED_TRACE(describe(backward));
        // Lines are left out because they take the corners as end points: swapping a backward box
        // for its forward twin would give a different line.
        for (const Figure f : {Figure::FocusRect, Figure::Ellipse}) {
            Surface a = patterned(8, 8);
            Surface b = a;
            drawFigure(a, f, backward);
            drawFigure(b, f, forward);
            EXPECT_TRUE(samePixels(a, b));
        }
        Surface a(8, 8);
        Surface b(8, 8);
        a.brush.color = b.brush.color = clLime;
        a.Ellipse(backward.left, backward.top, backward.right, backward.bottom);
        b.Ellipse(forward.left, forward.top, forward.right, forward.bottom);
        EXPECT_EQ(picture(a), picture(b));
        a.FillRect(backward);
        b.FillRect(forward);
        EXPECT_EQ(picture(a), picture(b));
    }
}

// The editor erases each preview by drawing it again, so every XOR figure
// must touch each pixel at most once, for every box the pointer can make:
// single pixels, one-pixel-wide boxes, backward boxes and boxes partly or
// wholly off the surface. Drawing twice then restores the surface, and a
// figure drawn in XOR changes exactly the pixels the same figure in copy
// mode paints (a pixel visited twice would cancel out under XOR).
TEST(XorFigureTest, EveryFigureTouchesEachPixelOnceForEveryBox)
{
    const Surface base = patterned(6, 5);
    for (const Figure f : {Figure::Line, Figure::FocusRect, Figure::Ellipse}) {
        forEachBox(-3, 10, [&](const Rect& box) {
            Surface once = base;
            once.pen = {clLime, PenMode::Xor};
            // The line case passes through MoveTo each time, so the second drawing starts from the
            // same point and not from where the first one ended.
            drawFigure(once, f, box);
            Surface twice = once;
            drawFigure(twice, f, box);
            // An ASSERT inside the lambda leaves only the lambda, so a failure is reported for
            // this box and the remaining boxes still run. The copy above must carry the XOR pen
            // with it, or the second drawing would paint black and not restore the base.
            ASSERT_TRUE(samePixels(twice, base)) << describe(box) << " figure " << static_cast<int>(f);

            // The focus rectangle inverts whatever the pen mode, so there is no copy-mode drawing
            // to compare it with. Its exact pixels are checked in the FocusRectTest cases.
            if (f == Figure::FocusRect) {
                return;
            }
            Surface copied(base.width(), base.height());
            drawFigure(copied, f, box);
            const PixelSet painted = pixelsOfColour(copied, clBlack);
            ASSERT_EQ(changedPixels(base, once), painted) << describe(box) << " figure " << static_cast<int>(f);
            for (const auto& [x, y] : painted) {
                ASSERT_EQ(once.GetPixel(x, y), base.GetPixel(x, y) ^ clLime);
            }
        });
    }
}

// --- DrawFocusRect --------------------------------------------------------

TEST(FocusRectTest, DotsEveryOtherBorderPixelOnAFixedGrid)
{
    Surface s(8, 6);
    // The box covers columns 1 to 6 and rows 1 to 4. Corner (1, 1) has an even sum and gets a dot,
    // (6, 1) sums to 7 and stays white, and the right side therefore starts with its dot at (6,
    // 2).
    s.DrawFocusRect({1, 1, 7, 5});
    EXPECT_EQ(picture(s),
        rows({
            "........",
            ".#.#.#..",
            "......#.",
            ".#......",
            "..#.#.#.",
            "........",
        }));
}

// The focus pattern is the border pixels whose x + y is even, so the dots do
// not crawl as a box is dragged; a single pixel has no outline.
TEST(FocusRectTest, InvertsExactlyTheEvenBorderPixelsWhateverThePen)
{
    const Surface base = patterned(7, 6);
    forEachBox(-3, 10, [&](const Rect& box) {
        Surface s = base;
        s.pen = {clBlack, PenMode::Copy};
        s.DrawFocusRect(box);
        // Finds the covered span for both directions without a branch: left 1 and right 7 give 1
        // to 6, left 6 and right 1 give 0 to 6. The values stay small here, so right - 1 can't
        // overflow.
        const int l = std::min(box.left, box.right - 1);
        const int r = std::max(box.left, box.right - 1);
        const int t = std::min(box.top, box.bottom - 1);
        const int b = std::max(box.top, box.bottom - 1);
        PixelSet expected;
        if (l != r || t != b) {
            // The span is clipped before the loop but the border test uses the unclipped sides. A
            // side that lies off the surface must not be replaced by a line of dots along the
            // surface's edge.
            for (int y = std::max(t, 0); y <= std::min(b, base.height() - 1); ++y) {
                for (int x = std::max(l, 0); x <= std::min(r, base.width() - 1); ++x) {
                    if ((x == l || x == r || y == t || y == b) && (x + y) % 2 == 0) {
                        expected.insert({x, y});
                    }
                }
            }
        }
        ASSERT_EQ(changedPixels(base, s), expected) << describe(box);
        for (const auto& [x, y] : expected) {
            ASSERT_EQ(s.GetPixel(x, y), base.GetPixel(x, y) ^ 0x00FFFFFFu);
        }
    });
}

TEST(FocusRectTest, OnePixelBoxTouchesNothing)
{
    const Surface base = patterned(4, 4);
    for (int y = -1; y <= 4; ++y) {
        for (int x = -1; x <= 4; ++x) {
            Surface s = base;
            s.DrawFocusRect({x, y, x + 1, y + 1});
            EXPECT_TRUE(samePixels(s, base)) << x << ", " << y;
        }
    }
}

TEST(FocusRectTest, HugeBoxesOnlyTouchTheirBorder)
{
    Surface s(8, 8);
    s.DrawFocusRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    EXPECT_EQ(picture(s), picture(Surface(8, 8)));
    // The first box has all its sides far off the surface and leaves it white, so this one starts
    // clean. Here only the left side at column 2 and the bottom at row 4 are visible, with dots
    // where x + y is even.
    s.DrawFocusRect({2, INT_MIN, INT_MAX, 5});
    EXPECT_EQ(picture(s),
        rows({
            "..#.....",
            "........",
            "..#.....",
            "........",
            "..#.#.#.",
            "........",
            "........",
            "........",
        }));
}

// --- Arc and Ellipse ------------------------------------------------------

TEST(EllipseTest, OutlinesOfSmallBoxes)
{
    struct Case {
        Rect box;
        std::vector<std::string_view> expected;
    };
    // Boxes one or two pixels across have no room for an inside: a one-pixel-high box gives a
    // plain bar and 2 x 2 gives four pixels. The first three pictures are larger than their boxes,
    // so paint spilling outside the box would show as well.
    const std::vector<Case> cases = {
        {{1, 1, 2, 2}, {"...", ".#.", "..."}},
        {{0, 1, 5, 2}, {".....", "#####", "....."}},
        {{1, 0, 2, 4}, {".#.", ".#.", ".#.", ".#."}},
        {{0, 0, 2, 2}, {"##", "##"}},
        {{0, 0, 3, 3}, {"###", "#.#", "###"}},
        {{0, 0, 5, 5},
            {
                ".###.",
                "#...#",
                "#...#",
                "#...#",
                ".###.",
            }},
        {{0, 0, 6, 6},
            {
                ".####.",
                "#....#",
                "#....#",
                "#....#",
                "#....#",
                ".####.",
            }},
        {{0, 0, 7, 7},
            {
                "..###..",
                ".#...#.",
                "#.....#",
                "#.....#",
                "#.....#",
                ".#...#.",
                "..###..",
            }},
        {{0, 0, 10, 10},
            {
                "...####...",
                ".##....##.",
                ".#......#.",
                "#........#",
                "#........#",
                "#........#",
                "#........#",
                ".#......#.",
                ".##....##.",
                "...####...",
            }},
        {{0, 0, 12, 7},
            {
                "...######...",
                ".##......##.",
                "#..........#",
                "#..........#",
                "#..........#",
                ".##......##.",
                "...######...",
            }},
        {{0, 0, 3, 8}, {".#.", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
    };
    for (const Case& c : cases) {
        Surface s(static_cast<int>(c.expected.front().size()), static_cast<int>(c.expected.size()));
        s.Arc(c.box.left, c.box.top, c.box.right, c.box.bottom, 0, 0, 0, 0);
        EXPECT_EQ(picture(s), rows(c.expected)) << describe(c.box);
    }
}

TEST(EllipseTest, CircleInThe32x32Image)
{
    Surface s(32, 32);
    s.Arc(0, 0, 32, 32, 0, 0, 0, 0);
    // An even size has no centre pixel, so the circle is symmetric about 15.5. Each side touches
    // the box along eight pixels, columns or rows 12 to 19.
    EXPECT_EQ(picture(s),
        rows({
            "............########............",
            ".........###........###.........",
            ".......##..............##.......",
            "......#..................#......",
            ".....#....................#.....",
            "....#......................#....",
            "...#........................#...",
            "..#..........................#..",
            "..#..........................#..",
            ".#............................#.",
            ".#............................#.",
            ".#............................#.",
            "#..............................#",
            "#..............................#",
            "#..............................#",
            "#..............................#",
            "#..............................#",
            "#..............................#",
            "#..............................#",
            "#..............................#",
            ".#............................#.",
            ".#............................#.",
            ".#............................#.",
            "..#..........................#..",
            "..#..........................#..",
            "...#........................#...",
            "....#......................#....",
            ".....#....................#.....",
            "......#..................#......",
            ".......##..............##.......",
            ".........###........###.........",
            "............########............",
        }));
}

// Shapes of every size up to 24 x 24: symmetric both ways, the same turned
// on its side, inside the box and touching all four sides, 8-connected, and
// exactly the boundary of the filled ellipse, whose inside is solid.
TEST(EllipseTest, EveryOutlineIsSymmetricClosedAndSharedWithItsFill)
{
    constexpr int maxSize = 24;
    constexpr int pad = 1;
    std::vector<std::vector<PixelSet>> outlines(maxSize + 1, std::vector<PixelSet>(maxSize + 1));
    for (int w = 1; w <= maxSize; ++w) {
        for (int h = 1; h <= maxSize; ++h) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            // The white frame gives a stray pixel somewhere to show up: with the pad subtracted it
            // gets a coordinate of -1 or one past the side, and the checks of the extremes fail.
            // The neighbour test further down needs the frame as well.
            Surface outline(w + 2 * pad, h + 2 * pad);
            outline.Arc(pad, pad, pad + w, pad + h, 0, 0, 0, 0);
            PixelSet points;
            for (const auto& [x, y] : pixelsOfColour(outline, clBlack)) {
                points.insert({x - pad, y - pad});
            }
            outlines[static_cast<std::size_t>(w)][static_cast<std::size_t>(h)] = points;

            int minX = w, maxX = -1, minY = h, maxY = -1;
            for (const auto& [x, y] : points) {
                ASSERT_TRUE(points.contains({w - 1 - x, y}));
                ASSERT_TRUE(points.contains({x, h - 1 - y}));
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            ASSERT_EQ(minX, 0);
            ASSERT_EQ(maxX, w - 1);
            ASSERT_EQ(minY, 0);
            ASSERT_EQ(maxY, h - 1);

            // One 8-connected piece: no gaps.
            PixelSet reached{*points.begin()};
            // Starting from the first point is sound because an empty outline has already failed:
            // minX would still be w, which is at least 1, and not 0.
            std::vector<std::pair<int, int>> todo{*points.begin()};
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                for (int ny = py - 1; ny <= py + 1; ++ny) {
                    for (int nx = px - 1; nx <= px + 1; ++nx) {
                        // The insert succeeds only on the first visit, so each point enters the
                        // list once and the walk ends. The centre of the 3 x 3 block is already in
                        // the set and is skipped the same way.
                        if (points.contains({nx, ny}) && reached.insert({nx, ny}).second) {
                            todo.push_back({nx, ny});
                        }
                    }
                }
            }
            ASSERT_EQ(reached, points);

            // The filled ellipse: the outline in the pen colour, and on every
            // row everything strictly between its outline pixels in the brush.
            Surface filled(w + 2 * pad, h + 2 * pad);
            filled.brush.color = clLime;
            filled.Ellipse(pad, pad, pad + w, pad + h);
            ASSERT_EQ(pixelsOfColour(filled, clBlack), pixelsOfColour(outline, clBlack));
            // The outline is exactly the filled pixels next to an unfilled one.
            for (int y = 0; y < filled.height(); ++y) {
                for (int x = 0; x < filled.width(); ++x) {
                    if (filled.GetPixel(x, y) == clWhite) {
                        continue;
                    }
                    // Only the four direct neighbours count, which matches an outline that may
                    // step diagonally. The frame guarantees that a pixel on the side of the box
                    // has a white neighbour; at the edge of the surface GetPixel would give
                    // clInvalid, which isn't white, and the pixel wouldn't count as an edge.
                    const bool edge = filled.GetPixel(x - 1, y) == clWhite || filled.GetPixel(x + 1, y) == clWhite ||
                        filled.GetPixel(x, y - 1) == clWhite || filled.GetPixel(x, y + 1) == clWhite;
                    ASSERT_EQ(filled.GetPixel(x, y) == clBlack, edge) << x << ", " << y;
                }
            }
            for (int y = 0; y < filled.height(); ++y) {
                // A row without outline pixels keeps first above last, so nothing lies between
                // them and every pixel in it must be white. This covers the frame rows at top and
                // bottom.
                int first = filled.width();
                int last = -1;
                for (int x = 0; x < filled.width(); ++x) {
                    if (filled.GetPixel(x, y) == clBlack) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
                }
                for (int x = 0; x < filled.width(); ++x) {
                    const Colour c = filled.GetPixel(x, y);
                    if (x > first && x < last) {
                        ASSERT_NE(c, clWhite) << "hole at " << x << ", " << y;
                    } else if (c != clBlack) {
                        ASSERT_EQ(c, clWhite) << "brush outside the outline at " << x << ", " << y;
                    }
                }
            }
        }
    }
    // Runs as a second pass because the w x h shape is compared with the h x w one, which for w <
    // h isn't stored yet during the first. Row and column 0 of the table stay unused, so sizes can
    // serve as indices.
    for (int w = 1; w <= maxSize; ++w) {
        for (int h = 1; h <= maxSize; ++h) {
            PixelSet turned;
            for (const auto& [x, y] : outlines[static_cast<std::size_t>(w)][static_cast<std::size_t>(h)]) {
                turned.insert({y, x});
            }
            EXPECT_EQ(turned, outlines[static_cast<std::size_t>(h)][static_cast<std::size_t>(w)]) << w << " x " << h;
        }
    }
}

TEST(EllipseTest, ClippingKeepsThePixelsTheWholeEllipseWouldHave)
{
    constexpr int width = 6;
    constexpr int height = 5;
    constexpr int margin = 8;
    forEachBox(-4, 10, [&](const Rect& box) {
        Surface small(width, height);
        small.brush.color = clLime;
        small.Ellipse(box.left, box.top, box.right, box.bottom);
        Surface big(width + 2 * margin, height + 2 * margin);
        big.brush.color = clLime;
        // Backward boxes reach down to -5 and no box goes beyond 9, so with the margin added the
        // shapes lie in 3 to 17 and fit the 22 x 21 surface without clipping.
        big.Ellipse(box.left + margin, box.top + margin, box.right + margin, box.bottom + margin);
        ASSERT_TRUE(samePixels(small, window(big, margin, margin, width, height))) << describe(box);
    });
}

TEST(EllipseTest, XorPenInvertsTheOutlineOnceAndTheBrushCopiesTheInside)
{
    const Surface base = patterned(12, 10);
    Surface s = base;
    s.pen = {clLime, PenMode::Xor};
    s.brush.color = clBlue;
    s.Ellipse(1, 1, 11, 9);

    Surface outline(12, 10);
    outline.Arc(1, 1, 11, 9, 0, 0, 0, 0);
    // With pen and brush both black this marks outline and inside alike. The outline is tested
    // first in the loop below, so the second branch is reached only for the inside, and the third
    // for pixels the ellipse must leave alone.
    Surface solid(12, 10);
    solid.brush.color = clBlack;
    solid.Ellipse(1, 1, 11, 9);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (outline.GetPixel(x, y) == clBlack) {
                EXPECT_EQ(s.GetPixel(x, y), base.GetPixel(x, y) ^ clLime) << x << ", " << y;
            } else if (solid.GetPixel(x, y) == clBlack) {
                EXPECT_EQ(s.GetPixel(x, y), clBlue) << x << ", " << y;
            } else {
                EXPECT_EQ(s.GetPixel(x, y), base.GetPixel(x, y)) << x << ", " << y;
            }
        }
    }
}

TEST(EllipseTest, HugeBoxesAreClippedWithoutOverflow)
{
    constexpr int million = 1'000'000;
    // Far beyond any pointer position the shape is still an ellipse: a
    // circle of radius one million is a straight column near its left end.
    Surface s(32, 32);
    // The box is 2,000,001 pixels each way with its middle row at 16. Sixteen rows from the
    // middle, the circle bends away by 16 * 16 / 2,000,000, about 0.0001 pixel, so the visible
    // part must be exactly column 10.
    s.Arc(10, 16 - million, 10 + 2 * million + 1, 16 + million + 1, 0, 0, 0, 0);
    PixelSet column;
    for (int y = 0; y < 32; ++y) {
        column.insert({10, y});
    }
    EXPECT_EQ(pixelsOfColour(s, clBlack), column);

    Surface whole(32, 32);
    whole.brush.color = clLime;
    // The sides lie far outside, so only the inside shows and fills the whole surface. The
    // backward outline drawn next must then leave all of it lime, since none of its sides comes
    // near.
    whole.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(pixelsOfColour(whole, clLime).size(), 32u * 32u);
    whole.Arc(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 0, 0);
    EXPECT_EQ(pixelsOfColour(whole, clLime).size(), 32u * 32u);
}

TEST(ArcTest, PartialArcsRunCounterClockwiseOnScreen)
{
    // A 9 x 9 circle centred on (4, 4); rays point east, north, west, south.
    const Point east{8, 4}, north{4, 0}, west{0, 4}, south{4, 8};
    // Only the direction from the centre matters, not the distance, so the points needn't lie on
    // the circle. (6, 4) and (100, 4) are both due east of (4, 4) and make the same ray, which the
    // last check relies on.
    auto arc = [](Point from, Point to) {
        Surface s(9, 9);
        s.Arc(0, 0, 9, 9, from.x, from.y, to.x, to.y);
        return pixelsOfColour(s, clBlack);
    };
    Surface full(9, 9);
    full.Arc(0, 0, 9, 9, 0, 0, 0, 0);
    const PixelSet whole = pixelsOfColour(full, clBlack);

    struct Quarter {
        Point from;
        Point to;
        std::function<bool(int, int)> within;
    };
    // The ranges include 4 on both axes because a pixel on a ray belongs to the parts on either
    // side of it. On screen y grows downward, so from east to north is the upper right quarter.
    const std::vector<Quarter> quarters = {
        {east, north, [](int x, int y) { return x >= 4 && y <= 4; }},
        {north, west, [](int x, int y) { return x <= 4 && y <= 4; }},
        {west, south, [](int x, int y) { return x <= 4 && y >= 4; }},
        {south, east, [](int x, int y) { return x >= 4 && y >= 4; }},
    };
    PixelSet together;
    for (const Quarter& q : quarters) {
        const PixelSet part = arc(q.from, q.to);
        EXPECT_FALSE(part.empty());
        for (const auto& [x, y] : part) {
            EXPECT_TRUE(q.within(x, y)) << x << ", " << y;
        }
        together.insert(part.begin(), part.end());
    }
    EXPECT_EQ(together, whole);

    // From one ray to another and back again covers the whole ellipse, the
    // two parts meeting only on the rays.
    PixelSet there = arc(east, south);
    // East to south runs through north and west and so takes three quarters; this is the remaining
    // one. Swapping the two points gives the other part of the outline, not the same part in
    // reverse.
    const PixelSet back = arc(south, east);
    for (const auto& [x, y] : back) {
        if (there.contains({x, y})) {
            EXPECT_TRUE(x == 4 || y == 4) << x << ", " << y;
        }
    }
    there.insert(back.begin(), back.end());
    EXPECT_EQ(there, whole);

    // Two points on the same ray also give the whole ellipse.
    EXPECT_EQ(arc({6, 4}, {100, 4}), whole);
}

// --- ExtFloodFill ---------------------------------------------------------

TEST(FloodFillTest, FillsExactlyTheFourConnectedRegion)
{
    // The diagonal wall and the pocket are closed to a four-way fill even
    // though their corners touch the open area.
    const std::vector<std::string_view> fixture = {
        "...#....",
        "..#.....",
        ".#...##.",
        "#...#..#",
        "....#..#",
    };
    struct Case {
        Point seed;
        std::string expected;
    };
    // From (7, 0) the fill reaches (7, 2) and, through the middle, the lower left corner, but it
    // can't cross the diagonal wall or enter the two-column pocket. The last case starts on a
    // wall: (4, 3) and (4, 4) touch side by side, while (5, 2) meets them only at a corner and
    // stays black.
    const std::vector<Case> cases = {
        {{7, 0},
            rows({
                "...#oooo",
                "..#ooooo",
                ".#ooo##o",
                "#ooo#..#",
                "oooo#..#",
            })},
        {{0, 0},
            rows({
                "ooo#....",
                "oo#.....",
                "o#...##.",
                "#...#..#",
                "....#..#",
            })},
        {{6, 4},
            rows({
                "...#....",
                "..#.....",
                ".#...##.",
                "#...#oo#",
                "....#oo#",
            })},
        {{4, 3},
            rows({
                "...#....",
                "..#.....",
                ".#...##.",
                "#...o..#",
                "....o..#",
            })},
    };
    for (const Case& c : cases) {
        Surface s = fromPicture(fixture);
        s.brush.color = clLime;
        // Passing the seed's own colour lets the same call fill open areas and walls. ExtFloodFill
        // spreads over pixels of the given colour and does nothing if the seed has another.
        s.ExtFloodFill(c.seed.x, c.seed.y, s.GetPixel(c.seed.x, c.seed.y));
        EXPECT_EQ(picture(s), c.expected) << c.seed.x << ", " << c.seed.y;
    }
}

TEST(FloodFillTest, ChangesNothingWhenThereIsNothingToFill)
{
    struct Case {
        Point seed;
        Colour c;
        Colour brush;
    };
    const std::vector<Case> cases = {
        {{1, 1}, clBlack, clLime}, // the seed is not of colour c
        {{1, 1}, clWhite, clWhite}, // c is already the brush colour
        {{-1, 0}, clWhite, clLime},
        {{0, 3}, clWhite, clLime},
        {{INT_MIN, INT_MAX}, clWhite, clLime},
    };
    for (const Case& c : cases) {
        Surface s(3, 3);
        s.brush.color = c.brush;
        s.ExtFloodFill(c.seed.x, c.seed.y, c.c);
        // For the white brush the picture can't tell a fill from no fill. That case shows that the
        // call returns at all: a fill looking for pixels still of colour c would find the ones it
        // just painted again and again.
        EXPECT_EQ(pixelsOfColour(s, clWhite).size(), 9u) << c.seed.x << ", " << c.seed.y;
    }
}

TEST(FloodFillTest, FollowsALongWindingPathWithoutRecursion)
{
    // Walls every other column, open alternately at the bottom and the top,
    // make one path that snakes through the whole surface.
    constexpr int size = 300;
    Surface s(size, size);
    for (int x = 1; x < size; x += 2) {
        // Column 1 opens at the bottom, column 3 at the top, and so on. The path takes in 150 open
        // columns of 300 pixels and 150 gaps, 45,150 pixels in all, so a fill that called itself
        // once per pixel would go about that deep.
        const int gap = (x / 2) % 2 == 0 ? size - 1 : 0;
        for (int y = 0; y < size; ++y) {
            if (y != gap) {
                s.SetPixel(x, y, clBlack);
            }
        }
    }
    s.brush.color = clLime;
    s.ExtFloodFill(0, 0, clWhite);
    EXPECT_TRUE(pixelsOfColour(s, clWhite).empty());
}

// --- BitBlt ---------------------------------------------------------------

TEST(BitBltTest, CopiesTheBlockClippedToBothSurfaces)
{
    struct Case {
        int dx, dy, w, h, sx, sy;
    };
    // The 7 x 5 source is smaller than the 8 x 6 destination, so even the plain copy leaves the
    // last column and row white. With a source x of -3, destination columns 0 to 2 have no source
    // pixel and column 3 takes source column 0: clipping must not shift the block.
    const std::vector<Case> cases = {
        {0, 0, 8, 6, 0, 0},
        {2, 1, 3, 2, 4, 3},
        {-2, -1, 5, 5, 0, 0},
        {5, 4, 10, 10, 1, 1},
        {0, 0, 8, 6, -3, 2},
        {0, 0, INT_MAX, INT_MAX, 0, 0},
        {INT_MIN, 0, 8, 6, 0, 0},
        {0, 0, 0, 6, 0, 0},
        {0, 0, -4, 6, 0, 0},
    };
    const Surface src = patterned(7, 5);
    for (const Case& c : cases) {
        Surface dst(8, 6);
        BitBlt(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The offsets are 64-bit because 0 - INT_MIN doesn't fit an int. The casts below
                // are reached only once i and j are known to lie in the block, where they are
                // small.
                const long long i = static_cast<long long>(x) - c.dx;
                const long long j = static_cast<long long>(y) - c.dy;
                const bool copied = i >= 0 && i < c.w && j >= 0 && j < c.h &&
                    src.contains(static_cast<int>(i + c.sx), static_cast<int>(j + c.sy));
                const Colour expected =
                    copied ? src.GetPixel(static_cast<int>(i + c.sx), static_cast<int>(j + c.sy)) : clWhite;
                ASSERT_EQ(dst.GetPixel(x, y), expected)
                    << c.dx << " " << c.dy << " " << c.w << " " << c.h << " at " << x << ", " << y;
            }
        }
    }
}

TEST(BitBltTest, OverlappingCopyWithinOneSurfaceMovesTheBlockIntact)
{
    for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{1, 1}, {-1, -1}, {2, -1}, {-2, 1}, {0, 3}}) {
        const Surface original = patterned(8, 8);
        Surface s = original;
        // Moving by (1, 1) in plain reading order would write (3, 3) from (2, 2) and later read it
        // again for (4, 4), smearing the block. The offsets point in different directions so that
        // no single fixed order passes them all; the expected surface copies from an untouched
        // original.
        BitBlt(s, 2 + dx, 2 + dy, 4, 4, s, 2, 2);
        Surface expected = original;
        BitBlt(expected, 2 + dx, 2 + dy, 4, 4, original, 2, 2);
        EXPECT_TRUE(samePixels(s, expected)) << dx << ", " << dy;
    }
}

// --- StretchBlt and StretchFitter (surface/rescale.h) ---------------------

// Straight from the rule, one destination pixel at a time.
std::vector<Colour> referenceStretch(const Surface& src, int dw, int dh)
{
    // An axis follows one of two rules. Enlarging asks from the destination: going from 20 to 32,
    // column 4 takes 4 * 20 / 32 = 2. Shrinking asks from the source: going from 48 to 32, columns
    // 0 and 1 land on 0 and column 2 on 64 / 48 = 1. Each axis is judged separately.
    const auto feeds = [](long long s, long long d, long long srcSize, long long dstSize) {
        return dstSize >= srcSize ? d * srcSize / dstSize == s : s * dstSize / srcSize == d;
    };
    std::vector<Colour> out;
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            // All ones is the neutral start for AND. Both rules give each destination pixel at
            // least one source pixel, so this value never reaches the result unchanged.
            Colour acc = 0xFFFFFFFFu;
            for (int sy = 0; sy < src.height(); ++sy) {
                if (!feeds(sy, y, src.height(), dh)) {
                    continue;
                }
                for (int sx = 0; sx < src.width(); ++sx) {
                    if (feeds(sx, x, src.width(), dw)) {
                        acc &= src.GetPixel(sx, sy);
                    }
                }
            }
            out.push_back(acc);
        }
    }
    return out;
}

std::vector<Colour> stretched(const Surface& src, int dw, int dh)
{
    // Starts black so that a pixel StretchBlt fails to write shows up, and so that ANDing into the
    // old destination colours, which would give black throughout, can't pass.
    Surface dst(dw, dh, clBlack);
    StretchBlt(dst, {0, 0, dw, dh}, src, {0, 0, src.width(), src.height()});
    return {dst.pixels().begin(), dst.pixels().end()};
}

std::vector<Colour> fitted(const Surface& src, int dw, int dh, const std::vector<int>& order)
{
    // The order must name each source row once, but its sequence is free, because ANDing rows
    // together gives the same result in any order. The result is read after the last row.
    StretchFitter fitter(src.width(), src.height(), dw, dh);
    for (const int y : order) {
        fitter.addRow(y, std::span<const Colour>(src.row(y), static_cast<std::size_t>(src.width())));
    }
    return fitter.result();
}

TEST(StretchTest, EnlargingRepeatsEachPixelAsABlock)
{
    for (const int factor : {2, 8}) {
        const int size = 256 / factor;
        const Surface src = randomSurface(size, size, 7u);
        Surface dst(256, 256);
        StretchBlt(dst, {0, 0, 256, 256}, src, {0, 0, size, size});
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                ASSERT_EQ(dst.GetPixel(x, y), src.GetPixel(x / factor, y / factor)) << factor << ": " << x << ", " << y;
            }
        }
    }
}

TEST(StretchTest, HalvingAndsEachTwoByTwoBlock)
{
    const Surface src = randomSurface(64, 64, 11u);
    Surface dst(32, 32);
    StretchBlt(dst, {0, 0, 32, 32}, src, {0, 0, 64, 64});
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // AND keeps dark marks: one black pixel makes the whole result black, while white
            // leaves the others unchanged. Random colours are used so that averaging or picking
            // one pixel of the four would give a different value.
            const Colour expected = src.GetPixel(2 * x, 2 * y) & src.GetPixel(2 * x + 1, 2 * y) &
                src.GetPixel(2 * x, 2 * y + 1) & src.GetPixel(2 * x + 1, 2 * y + 1);
            ASSERT_EQ(dst.GetPixel(x, y), expected) << x << ", " << y;
        }
    }
}

// One black source pixel on white lands on exactly these destination
// columns and rows.
TEST(StretchTest, SingleSourcePixelsLandWhereTheAxisRulesSay)
{
    struct Case {
        int srcW, srcH;
        int sx, sy;
        std::vector<int> columns;
        std::vector<int> rows;
    };
    // Going down from 20 to 32, destination row d takes source row d * 20 / 32: rows 0 and 1 take
    // 0, rows 2 and 3 take 1, and row 4 alone takes 2. From 5000 to 32, source row 156 lands on
    // 4992 / 5000 = 0 and row 157 on 5024 / 5000 = 1.
    const std::vector<Case> cases = {
        // 48 -> 32 across: columns 3k and 3k + 1 merge into 2k, column
        // 3k + 2 becomes 2k + 1. 20 -> 32 down repeats rows unevenly.
        {48, 20, 0, 0, {0}, {0, 1}},
        {48, 20, 1, 1, {0}, {2, 3}},
        {48, 20, 2, 2, {1}, {4}},
        {48, 20, 47, 19, {31}, {31}},
        // 1 x 5000: each row spreads across; about 156 rows merge into one.
        {1, 5000, 0, 0, {}, {0}},
        {1, 5000, 0, 156, {}, {0}},
        {1, 5000, 0, 157, {}, {1}},
        {1, 5000, 0, 4999, {}, {31}},
        {16384, 2, 511, 0, {0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {16384, 2, 512, 1, {1}, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << " x " << c.srcH << " pixel " << c.sx << ", " << c.sy);
        Surface src(c.srcW, c.srcH);
        src.SetPixel(c.sx, c.sy, clBlack);
        std::vector<int> columns = c.columns;
        // An empty list stands for all 32 columns, used where the source is one pixel wide and
        // spreads over the full width.
        if (columns.empty()) {
            columns.resize(32);
            std::iota(columns.begin(), columns.end(), 0);
        }
        PixelSet expected;
        for (const int y : c.rows) {
            for (const int x : columns) {
                expected.insert({x, y});
            }
        }
        Surface dst(32, 32);
        StretchBlt(dst, {0, 0, 32, 32}, src, {0, 0, c.srcW, c.srcH});
        EXPECT_EQ(pixelsOfColour(dst, clBlack), expected);
        EXPECT_EQ(pixelsOfColour(dst, clWhite).size(), 32u * 32u - expected.size());
    }
}

// StretchBlt and StretchFitter, fed rows in any order, both follow the
// per-pixel rule for enlarging, shrinking and mixed axes.
TEST(StretchTest, BlitAndFitterAgreeWithTheRuleInAnyRowOrder)
{
    struct Case {
        int srcW, srcH, dstW, dstH;
    };
    // 7 x 5 to 3 x 11 shrinks across and enlarges down in one call, and 32 x 32 to itself must be
    // a plain copy. The two very long shapes merge hundreds of rows or columns into one.
    const std::vector<Case> cases = {
        {16, 16, 32, 32},
        {64, 64, 32, 32},
        {48, 20, 32, 32},
        {20, 48, 32, 32},
        {1, 5000, 32, 32},
        {16384, 2, 32, 32},
        {7, 5, 3, 11},
        {32, 32, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << " x " << c.srcH << " -> " << c.dstW << " x " << c.dstH);
        // The seed comes from the size, so each case has its own colours and still repeats exactly
        // from run to run.
        const Surface src = randomSurface(c.srcW, c.srcH, static_cast<unsigned>(c.srcW * 31 + c.srcH));
        const std::vector<Colour> expected = referenceStretch(src, c.dstW, c.dstH);
        EXPECT_EQ(stretched(src, c.dstW, c.dstH), expected);

        std::vector<int> order(static_cast<std::size_t>(c.srcH));
        std::iota(order.begin(), order.end(), 0);
        EXPECT_EQ(fitted(src, c.dstW, c.dstH, order), expected);
        std::reverse(order.begin(), order.end());
        EXPECT_EQ(fitted(src, c.dstW, c.dstH, order), expected);
        std::shuffle(order.begin(), order.end(), std::mt19937(5u));
        EXPECT_EQ(fitted(src, c.dstW, c.dstH, order), expected);
    }
}

TEST(StretchTest, DestinationBoxIsClippedAndEmptyBoxesDoNothing)
{
    const Surface src = randomSurface(8, 8, 3u);
    // A 24 x 24 view of the source, of which the destination shows a part.
    Surface big(40, 40);
    // Scaled by 3 and placed at (10, 10), the view lies whole inside this surface. A destination
    // box at left = -6 shows the view from its column 6 on, which is column 16 here, hence the
    // offset 10 - left below.
    StretchBlt(big, {10, 10, 34, 34}, src, {0, 0, 8, 8});
    for (const auto& [left, top] : std::vector<std::pair<int, int>>{{-6, -3}, {4, 5}, {-20, 0}, {10, -23}}) {
        Surface dst(16, 16);
        StretchBlt(dst, {left, top, left + 24, top + 24}, src, {0, 0, 8, 8});
        EXPECT_TRUE(samePixels(dst, window(big, 10 - left, 10 - top, 16, 16))) << left << ", " << top;
    }

    // Here a backward box means nothing to do, unlike in FillRect, where it covers pixels. The
    // last two cases are proper boxes that miss the destination and the source entirely, and they
    // must leave the surface white too.
    const std::vector<std::pair<Rect, Rect>> empty = {
        {{0, 0, 0, 8}, {0, 0, 8, 8}},
        {{0, 0, 8, -8}, {0, 0, 8, 8}},
        {{0, 0, 8, 8}, {4, 0, 4, 8}},
        {{0, 0, 8, 8}, {0, 8, 8, 0}},
        {{20, 20, 30, 30}, {0, 0, 8, 8}},
        {{0, 0, 8, 8}, {8, 8, 16, 16}},
    };
    for (const auto& [d, s] : empty) {
        Surface dst(16, 16);
        StretchBlt(dst, d, src, s);
        EXPECT_EQ(pixelsOfColour(dst, clWhite).size(), 256u) << describe(d) << " from " << describe(s);
    }
}

TEST(StretchTest, SourceBoxPartlyOffTheSourceTakesOnlyItsPixelsOnTheSurface)
{
    const Surface src = randomSurface(4, 4, 9u);
    Surface dst(8, 8);
    // The source box starts two columns left of the surface: destination
    // columns 0 .. 3 have no source pixel and keep their colour.
    StretchBlt(dst, {0, 0, 8, 8}, src, {-2, 0, 2, 4});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The scale comes from the whole source box, 4 columns to 8, even though half of it is
            // missing. Column 4 reads box column 2, which is surface column 0, and column 7 reads
            // surface column 1; clipping the box first would stretch two columns over all eight.
            const Colour expected = x < 4 ? clWhite : src.GetPixel(x / 2 - 2, y / 2);
            ASSERT_EQ(dst.GetPixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(StretchTest, StretchingASurfaceOntoItselfReadsTheOriginalPixels)
{
    const Surface original = randomSurface(8, 8, 4u);
    Surface s = original;
    // The source is the top left quarter of the destination, so writing in place would spoil it:
    // (2, 0) is written from (1, 0) and then read again for (4, 0). The result must look as if the
    // source had been copied first.
    StretchBlt(s, {0, 0, 8, 8}, s, {0, 0, 4, 4});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(s.GetPixel(x, y), original.GetPixel(x / 2, y / 2));
        }
    }
}

} // namespace
} // namespace tesmora
