// A piece lifted off the image: moved, turned and put down over a base it
// never damages. Pictures use '.' for olive, '#' black and the letters of
// tests/support/selection_pictures.h for the other colours.
#include "surface/floating_piece.h"

#include "tests/support/pictures.h"
#include "tests/support/selection_pictures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::colours;
using testing::imageOf;
using testing::marks;
using testing::rows;
using testing::selectionOf;

// Some tests below spell the coordinates out as numbers and rest on this being 32: a piece two
// pixels wide moved to x = 31 has its right column at 32, just past the edge.
constexpr int kSize = Selection::kSize;

// Copies the whole surface into a vector, so that two images compare pixel for pixel, including
// what lies outside the small window a picture shows. The copy also serves as a snapshot, since
// later changes to the surface do not reach it.
std::vector<Colour> pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

// A 2 x 2 piece of four colours beside a black figure it will pass over.
const std::vector<std::string_view> kScene{
    "........",
    ".rg.....",
    ".by..##.",
    "......#.",
    "........",
};

// The two modes differ in the base alone: Move leaves olive where the pixels were, Copy leaves the
// image whole. The piece must come out the same either way, so its checks are shared.
TEST(FloatingPiece, LiftingMovesThePixelsOrCopiesThem)
{
    const Surface image = imageOf(kScene);
    // Both corners belong to the rectangle, so (1,1) to (2,2) is 2 x 2. Rect, used further down,
    // leaves out its right and bottom edges instead.
    const Selection selection = Selection::rectangle({1, 1}, {2, 2});
    const struct {
        LiftMode mode;
        std::string base;
    } cases[] = {
        {LiftMode::Move,
            rows({
                "........",
                "........",
                ".....##.",
                "......#.",
                "........",
            })},
        {LiftMode::Copy, rows(kScene)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode == LiftMode::Move ? "move" : "copy");
        const FloatingPiece::Lifted lifted = FloatingPiece::lift(image, selection, c.mode);
        EXPECT_EQ(colours(lifted.base, {0, 0}, 8, 5), c.base);
        // Where it was lifted, the piece shows the image as it was.
        EXPECT_EQ(pixelsOf(lifted.piece.composited(lifted.base)), pixelsOf(image));
        EXPECT_EQ(lifted.piece.topLeft(), (Point{1, 1}));
        EXPECT_EQ(lifted.piece.width(), 2);
        EXPECT_EQ(lifted.piece.height(), 2);
        // Colours are asked for by place in the image, not in the piece: (2,2) is the piece's
        // lower right pixel, the 'y' of the scene.
        EXPECT_EQ(lifted.piece.colourAt({2, 2}), testing::clYellow);
        EXPECT_EQ(lifted.piece.selection(), selection);
    }
}

TEST(FloatingPiece, MovedAcrossOtherPixelsAndBackItDamagesNone)
{
    const Surface image = imageOf(kScene);
    FloatingPiece::Lifted lifted = FloatingPiece::lift(image, Selection::rectangle({1, 1}, {2, 2}), LiftMode::Move);
    // Taken before the first move, to be held against the base after each step. Compositing must
    // work on a surface of its own and leave this one alone.
    const std::vector<Colour> base = pixelsOf(lifted.base);
    // The steps add up and are not places: the corner goes (1,1), (3,1), (5,1), (5,2), (4,3) and
    // back to (1,1). A step added here has to keep both sums at zero, or the comparison with the
    // original image after the loop fails.
    const struct {
        int dx;
        int dy;
        std::string shown;
    } steps[] = {
        {2, 0,
            rows({
                "........",
                "...rg...",
                "...by##.",
                "......#.",
                "........",
            })},
        {2, 0,
            rows({
                "........",
                ".....rg.",
                ".....by.",
                "......#.",
                "........",
            })},
        {0, 1,
            rows({
                "........",
                "........",
                ".....rg.",
                ".....by.",
                "........",
            })},
        {-1, 1,
            rows({
                "........",
                "........",
                ".....##.",
                "....rg#.",
                "....by..",
            })},
        {-3, -2,
            rows({
                "........",
                ".rg.....",
                ".by..##.",
                "......#.",
                "........",
            })},
    };
    for (const auto& step : steps) {
        lifted.piece.moveBy(step.dx, step.dy);
        SCOPED_TRACE("moved to (" + std::to_string(lifted.piece.topLeft().x) + "," +
            std::to_string(lifted.piece.topLeft().y) + ")");
        EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {0, 0}, 8, 5), step.shown);
        EXPECT_EQ(pixelsOf(lifted.base), base);
    }
    // Back at its starting place the piece fills exactly the hole that lifting left, so base and
    // piece together give the first image again, with the black figure it passed over intact.
    EXPECT_EQ(pixelsOf(lifted.piece.putDown(lifted.base)), pixelsOf(image));
}

TEST(FloatingPiece, ACopyLeavesTheOriginalWhereItWas)
{
    FloatingPiece::Lifted lifted =
        FloatingPiece::lift(imageOf(kScene), Selection::rectangle({1, 1}, {2, 2}), LiftMode::Copy);
    // The piece goes from (1,1) to (5,2) and hides the black figure entirely, while the four
    // pixels at the old place come from the base, which a copy leaves filled.
    lifted.piece.moveBy(4, 1);
    EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {0, 0}, 8, 5),
        rows({
            "........",
            ".rg.....",
            ".by..rg.",
            ".....by.",
            "........",
        }));
}

// The piece holds olive pixels of its own, selected with the rest: the base
// shows through them wherever the piece goes.
TEST(FloatingPiece, OliveInThePieceIsSeeThrough)
{
    const Surface image = imageOf({
        "........",
        ".r.g....",
        ".b.y.##.",
        "......#.",
    });
    FloatingPiece::Lifted lifted = FloatingPiece::lift(image, Selection::rectangle({1, 1}, {3, 2}), LiftMode::Move);
    // The box moves to columns 4 to 6 and rows 2 to 3. Its olive middle column lands on x = 5, so
    // the black base pixel at (5,2) shows between 'r' and 'g', while 'g' and 'y' cover the black
    // ones at (6,2) and (6,3).
    lifted.piece.moveBy(3, 1);
    const std::string shown = rows({
        "........",
        "........",
        "....r#g.",
        "....b.y.",
    });
    EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {0, 0}, 8, 4), shown);
    // And it stays see-through when put down: the screen does not change.
    EXPECT_EQ(colours(lifted.piece.putDown(lifted.base), {0, 0}, 8, 4), shown);
}

TEST(FloatingPiece, PutDownItStaysSelectedWhereItLies)
{
    // The shape leaves out the upper right pixel of the box, so 'g' at (2,1) is not lifted and
    // must stay on the base when the other three go.
    FloatingPiece::Lifted lifted =
        FloatingPiece::lift(imageOf(kScene), selectionOf({"x.", "xx"}, {1, 1}), LiftMode::Move);
    lifted.piece.moveBy(4, 0);
    const Surface image = lifted.piece.putDown(lifted.base);
    EXPECT_EQ(colours(image, {0, 0}, 8, 5),
        rows({
            "........",
            "..g..r..",
            ".....by.",
            "......#.",
            "........",
        }));
    // The selection has to follow the piece to its new place and keep its shape: the corner at
    // (6,1) stays unselected although it lies inside the piece's box.
    EXPECT_EQ(marks(lifted.piece.selection(), {0, 0}, 8, 5),
        rows({
            "........",
            ".....x..",
            ".....xx.",
            "........",
            "........",
        }));
}

// Nothing is lost while the piece floats past the edge, only once it is put
// down there.
TEST(FloatingPiece, PastTheEdgeOnlyPuttingDownDropsPixels)
{
    const Surface image = imageOf({"rg", "by"}, {30, 0});
    FloatingPiece::Lifted lifted = FloatingPiece::lift(image, Selection::rectangle({30, 0}, {31, 1}), LiftMode::Move);
    // Red goes to (31,-1), green to (32,-1), blue to (31,0) and yellow to (32,0). Blue is the one
    // pixel still on the image, which is why a single 'b' shows.
    lifted.piece.moveBy(1, -1);
    EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {28, 0}, 4, 2), rows({"...b", "...."}));
    // The piece answers for places outside the image too. Composited pixels and the selection stop
    // at the edge, so these two calls are the way to see that the hidden pixels are still held.
    EXPECT_TRUE(lifted.piece.covers({32, -1}));
    EXPECT_EQ(lifted.piece.colourAt({31, -1}), testing::clRed);

    // A copy makes the way back, so that the piece itself stays past the edge for the put-down
    // that follows.
    FloatingPiece back = lifted.piece;
    back.moveBy(-1, 1);
    EXPECT_EQ(pixelsOf(back.putDown(lifted.base)), pixelsOf(image));

    // The pixels are dropped from the returned image, not from the base passed in, which the
    // checks below go on using.
    const Surface dropped = lifted.piece.putDown(lifted.base);
    EXPECT_EQ(colours(dropped, {28, 0}, 4, 2), rows({"...b", "...."}));
    // Counts blue alone: the three pixels past the edge are no part of the selection, which covers
    // places on the image.
    EXPECT_EQ(lifted.piece.selection().count(), 1);

    // So far off that nothing shows, and back again.
    FloatingPiece far = lifted.piece;
    far.moveBy(-1000, 500);
    EXPECT_EQ(pixelsOf(far.composited(lifted.base)), pixelsOf(lifted.base));
    EXPECT_TRUE(far.selection().empty());
    // Together with the move before, this is (-1,1), the exact reverse of the first move. The full
    // image comes back even though the piece was copied after a put-down, so putting down must not
    // strip the piece of its outside pixels.
    far.moveBy(999, -499);
    EXPECT_EQ(pixelsOf(far.putDown(lifted.base)), pixelsOf(image));
}

// An empty selection is a valid input in both modes. The piece then has no pixels to find a centre
// for or to wrap round, and moves, turns and shifts must pass without effect, leaving base and
// result equal to the image.
TEST(FloatingPiece, NothingSelectedLiftsNothing)
{
    const Surface image = imageOf(kScene);
    for (const LiftMode mode : {LiftMode::Move, LiftMode::Copy}) {
        FloatingPiece::Lifted lifted = FloatingPiece::lift(image, Selection(), mode);
        EXPECT_TRUE(lifted.piece.empty());
        lifted.piece.moveBy(3, 3);
        lifted.piece.transform(Transform::RotateRight);
        lifted.piece.transform(Transform::ShiftLeft);
        EXPECT_EQ(pixelsOf(lifted.base), pixelsOf(image));
        EXPECT_EQ(pixelsOf(lifted.piece.putDown(lifted.base)), pixelsOf(image));
        EXPECT_TRUE(lifted.piece.selection().empty());
    }
}

// --- Flips, turns and shifts -----------------------------------------------------

// An L of four colours in a 3 x 2 box, and a black pixel beside it that no
// transform touches.
const std::vector<std::string_view> kL{
    ".......",
    ".......",
    "..rgb..",
    "..y..#.",
    ".......",
};
// Four marks in a box of six: (3,3) and (4,3) lie inside the box but are not selected. The
// lopsided shape makes each flip and turn give a different picture.
const Selection kLSelection = selectionOf({"xxx", "x.."}, {2, 2});

TEST(FloatingPiece, FlipsAndTurnsTurnThePieceAboutItsCentre)
{
    const struct {
        Transform transform;
        std::string shown;
    } cases[] = {
        {Transform::FlipLeftRight,
            rows({
                ".......",
                ".......",
                "..bgr..",
                "....y#.",
                ".......",
            })},
        {Transform::FlipTopBottom,
            rows({
                ".......",
                ".......",
                "..y....",
                "..rgb#.",
                ".......",
            })},
        {Transform::Rotate180,
            rows({
                ".......",
                ".......",
                "....y..",
                "..bgr#.",
                ".......",
            })},
        // A 3 x 2 box turned is 2 x 3; its centre, (3, 2.5), cannot stay on
        // the grid, and the box goes half a pixel up and left.
        {Transform::RotateRight,
            rows({
                ".......",
                "..yr...",
                "...g...",
                "...b.#.",
                ".......",
            })},
        {Transform::RotateLeft,
            rows({
                ".......",
                "..b....",
                "..g....",
                "..ry.#.",
                ".......",
            })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.transform));
        // Lifted afresh for each case, so that one transform does not build on the last.
        FloatingPiece::Lifted lifted = FloatingPiece::lift(imageOf(kL), kLSelection, LiftMode::Move);
        lifted.piece.transform(c.transform);
        EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {0, 0}, 7, 5), c.shown);
        // The selection turns with the pixels.
        std::string shape = c.shown;
        // Derives the expected marks from the expected picture. Olive and the black base pixel
        // become '.', and any other letter is a piece pixel and becomes 'x'. This works because
        // the piece holds neither olive nor black. Line ends are kept, as the marks are compared
        // row by row.
        for (char& ch : shape)
            if (ch != '\n')
                ch = ch == '.' || ch == '#' ? '.' : 'x';
        EXPECT_EQ(marks(lifted.piece.selection(), {0, 0}, 7, 5), shape);
    }
}

// A bar along the top edge turned upright sticks out above the image: the
// part outside waits, and comes back when the bar is turned back, unless
// the piece is put down first.
TEST(FloatingPiece, ATurnedPieceMayStickOutUntilItIsPutDown)
{
    const Surface image = imageOf({"rgby"}, {10, 0});
    FloatingPiece::Lifted lifted = FloatingPiece::lift(image, Selection::rectangle({10, 0}, {13, 0}), LiftMode::Move);
    lifted.piece.transform(Transform::RotateRight);
    // The 4 x 1 bar is centred on (11.5, 0), so the 1 x 4 one would start at (11.5, -1.5). Half a
    // pixel up and left makes that (11,-2). Rounding towards zero would give -1 for the height and
    // fail here.
    EXPECT_EQ(lifted.piece.topLeft(), (Point{11, -2}));
    const std::string upright = rows({
        ".b..",
        ".y..",
        "....",
    });
    EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {10, 0}, 4, 3), upright);
    EXPECT_EQ(lifted.piece.colourAt({11, -2}), testing::clRed);

    FloatingPiece turnedBack = lifted.piece;
    // The turn back has to undo the half pixel as well. The exact corner is now (9.5, -0.5), and
    // going up and left a second time would give (9,-1) instead of (10,0).
    turnedBack.transform(Transform::RotateLeft);
    EXPECT_EQ(pixelsOf(turnedBack.putDown(lifted.base)), pixelsOf(image));

    const Surface putDown = lifted.piece.putDown(lifted.base);
    EXPECT_EQ(colours(putDown, {10, 0}, 4, 3), upright);
    EXPECT_EQ(marks(lifted.piece.selection(), {10, 0}, 4, 3), rows({".x..", ".x..", "...."}));
}

// A shift moves colours and leaves the selected places as they are. The colour that leaves at one
// end comes in at the other: "rgb" shifted left gives "gbr".
TEST(FloatingPiece, ShiftsWrapThePixelsWithinTheSelection)
{
    const struct {
        const char* name;
        std::vector<std::string_view> picture;
        Transform transform;
        std::string shown;
    } cases[] = {
        {"a wide rectangle left", {"rgb", "yw#"}, Transform::ShiftLeft, rows({"gbr", "w#y"})},
        {"a wide rectangle right", {"rgb", "yw#"}, Transform::ShiftRight, rows({"brg", "#yw"})},
        {"a tall rectangle up", {"rg", "by", "w#"}, Transform::ShiftUp, rows({"by", "w#", "rg"})},
        {"a tall rectangle down", {"rg", "by", "w#"}, Transform::ShiftDown, rows({"w#", "rg", "by"})},
        // Each row's selected pixels pass their colours along among
        // themselves, across the gap; the olive pixel in the gap is not
        // selected and stays.
        {"a gap in a row, left", {"r.g", "bwy"}, Transform::ShiftLeft, rows({"g.r", "wyb"})},
        {"a gap in a row, right", {"r.g", "bwy"}, Transform::ShiftRight, rows({"g.r", "ybw"})},
        {"a gap in a column, up", {"r.g", "bwy"}, Transform::ShiftUp, rows({"b.y", "rwg"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is the picture's pixels but the olive ones.
        const int width = static_cast<int>(c.picture[0].size());
        const int height = static_cast<int>(c.picture.size());
        const Surface image = imageOf(c.picture, {4, 4});
        // Both corners count, hence 3 + width: a picture 3 wide covers x = 4 to 6.
        Selection selection = Selection::rectangle({4, 4}, {3 + width, 3 + height});
        // The picture starts at (4,4), so (0,0) is background olive, and taking away that colour
        // leaves the picture's own pixels. Black ones stay selected and take part in the shift.
        selection.takeAway(Selection::byColour(image, {0, 0}, ColourReach::Everywhere));
        FloatingPiece::Lifted lifted = FloatingPiece::lift(image, selection, LiftMode::Move);
        lifted.piece.transform(c.transform);
        EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {4, 4}, width, height), c.shown);
        EXPECT_EQ(lifted.piece.selection(), selection);
    }
}

// --- Properties over many shapes ---------------------------------------------------

// Everything the piece holds, wherever it lies.
struct Held {
    Point topLeft;
    int width;
    int height;
    std::vector<Colour> pixels;
    friend bool operator==(const Held&, const Held&) = default;
};

// Reads the whole box through colourAt, so pixels outside the image count as well. Comparing
// composited images would miss a loss there.
Held heldBy(const FloatingPiece& p)
{
    Held h{p.topLeft(), p.width(), p.height(), {}};
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            h.pixels.push_back(p.colourAt({p.topLeft().x + x, p.topLeft().y + y}));
    return h;
}

// Pieces of many sizes and shapes, near the edges and away from them.
std::vector<FloatingPiece> samplePieces()
{
    // The fixed seed gives the same pieces on each run, so a failure can be repeated. Changing the
    // order or number of draws changes the samples.
    std::mt19937 random(11);
    Surface image(kSize, kSize, clOlive);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            image.SetPixel(x, y, random() & 0xFFFFFFu);
    std::vector<FloatingPiece> pieces;
    // Sides that differ by an odd number, as in 5 x 2, 2 x 5 and 8 x 7, bring in the half pixel
    // when turned; 1 x 1, 4 x 2 and 7 x 5 turn exactly. Two boxes lie in opposite corners of the
    // image, so that turns can reach outside it.
    const Rect boxes[] = {{3, 4, 4, 5}, {3, 4, 7, 6}, {10, 10, 12, 15}, {0, 0, 5, 2}, {25, 27, 32, 32}, {1, 2, 9, 9}};
    for (const Rect& box : boxes) {
        Selection selection;
        // The border of the box is selected whatever the draw, which keeps the bounds of the
        // selection equal to the box. Inside it about two pixels in three are taken, leaving
        // holes. Only the 7 x 5 and 8 x 7 boxes have an inside at all.
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (random() % 3 != 0 || x == box.left || y == box.top || x == box.right - 1 || y == box.bottom - 1)
                    selection.select({x, y});
        pieces.push_back(FloatingPiece::lift(image, selection, LiftMode::Move).piece);
    }
    return pieces;
}

// Takes the piece by value and applies the transforms from left to right, so the caller's piece
// stays as it was and can start the next comparison.
FloatingPiece after(FloatingPiece p, std::initializer_list<Transform> transforms)
{
    for (const Transform t : transforms)
        p.transform(t);
    return p;
}

TEST(FloatingPiece, TurnsNeverDriftAndEachHasItsInverse)
{
    using T = Transform;
    for (const FloatingPiece& piece : samplePieces()) {
        SCOPED_TRACE(std::to_string(piece.width()) + " x " + std::to_string(piece.height()));
        const Held original = heldBy(piece);
        EXPECT_EQ(heldBy(after(piece, {T::RotateRight, T::RotateLeft})), original);
        EXPECT_EQ(heldBy(after(piece, {T::RotateLeft, T::RotateRight})), original);
        // Four turns the same way bring the half pixel in twice, so it must also be given back
        // twice. Rounding in one fixed direction would leave the piece beside its start.
        EXPECT_EQ(heldBy(after(piece, {T::RotateRight, T::RotateRight, T::RotateRight, T::RotateRight})), original);
        EXPECT_EQ(heldBy(after(piece, {T::FlipLeftRight, T::FlipLeftRight})), original);
        EXPECT_EQ(heldBy(after(piece, {T::FlipTopBottom, T::FlipTopBottom})), original);
        // Place and size are compared along with the colours, so different routes to a half turn
        // must also end on the same corner.
        EXPECT_EQ(heldBy(after(piece, {T::RotateRight, T::RotateRight})), heldBy(after(piece, {T::Rotate180})));
        EXPECT_EQ(heldBy(after(piece, {T::RotateLeft, T::RotateLeft})), heldBy(after(piece, {T::Rotate180})));
        EXPECT_EQ(heldBy(after(piece, {T::FlipLeftRight, T::FlipTopBottom})), heldBy(after(piece, {T::Rotate180})));
        EXPECT_EQ(heldBy(after(piece, {T::ShiftLeft, T::ShiftRight})), original);
        EXPECT_EQ(heldBy(after(piece, {T::ShiftUp, T::ShiftDown})), original);
        // A shift keeps the shape; only the colours move.
        for (const T shift : {T::ShiftLeft, T::ShiftRight, T::ShiftUp, T::ShiftDown})
            EXPECT_EQ(after(piece, {shift}).selection(), piece.selection());
        // Moved about in between, a turn still comes back where it began.
        FloatingPiece moved = after(piece, {T::RotateRight});
        // The half pixel to give back must not depend on where the piece lies. This move takes
        // pieces near the left edge to negative coordinates, where rounding towards zero would go
        // the other way.
        moved.moveBy(-7, 3);
        moved.transform(T::RotateLeft);
        moved.moveBy(7, -3);
        EXPECT_EQ(heldBy(moved), original);
    }
}

TEST(FloatingPiece, ReplacingAColourChangesOnlyTheSelectedPixelsOfIt)
{
    const Surface image = imageOf({"r.r", "rrg"});
    FloatingPiece::Lifted lifted = FloatingPiece::lift(image, selectionOf({"x.x", "xx."}), LiftMode::Copy);
    lifted.piece.replaceColour(testing::clRed, clBlack);
    // No olive pixel is selected, so this must change nothing. The olive at (1,0) lies inside the
    // piece's box, and matching by colour without looking at the selection would turn it black.
    lifted.piece.replaceColour(clOlive, clBlack);
    EXPECT_EQ(colours(lifted.piece.composited(lifted.base), {0, 0}, 3, 2), rows({"#.#", "##g"}));
}

} // namespace
} // namespace tesmora
