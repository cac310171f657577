// The tools' rules on the surfaces themselves, without a window: press, move
// and release as the window passes them on, in view coordinates.
#include "gestures.h"
#include "tests/support/pictures.h"
#include "tools/tool_table.h"
#include "tools/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tesmora {
namespace {

using testing::picture;
using testing::pixelAt;
using testing::rows;

constexpr Colour clRed = rgb(255, 0, 0);

// The view coordinates of the centre of image pixel (x, y).
Point viewOf(Point pixel) { return {pixel.x * Surfaces::kZoom + 4, pixel.y * Surfaces::kZoom + 4}; }

// One tool on a blank document as the window starts it: an olive image, a
// black pen and a white brush.
struct Editor {
    // Tests build the editor in place and don't copy it: the repaint hook keeps this pointer, and
    // the handlers are given this editor's own state and surfaces.
    explicit Editor(Tool chosen) : tool(chosen)
    {
        surfaces.repaintNow = [this] { ++repaints; };
        surfaces.Image1.pen = Pen{clBlack, PenMode::Copy};
        state.pen_color = clBlack;
        surfaces.blank(clOlive, clWhite);
        // Zeroed last, so that whatever repaints the setup caused are not counted and a test sees
        // only those its own events ask for.
        repaints = 0;
    }

    Surface& image() { return surfaces.Image1; }
    // A copy, so a snapshot taken before an event stays as it was when the image changes. Pixels
    // come row by row: index i is column i % 32, row i / 32.
    std::vector<Colour> pixels() const { return {surfaces.Image1.pixels().begin(), surfaces.Image1.pixels().end()}; }

    // The window's part: a press that changes the document marks it
    // modified.
    PickEffect press(Point view, MouseButton button = MouseButton::Left)
    {
        // The mark comes from what the press reports, not from comparing pixels. It is only ever
        // set here, so a test that wants to see a second change must clear it first.
        const PressOutcome outcome = handlers.press(tool, button, pixelAt(view));
        if (outcome.modification == Modification::Modified)
            modified = true;
        return outcome.pick;
    }
    // Moves and releases report nothing that could set the modified mark; a stroke is marked once,
    // at its press.
    void moveTo(Point view) { handlers.move(tool, pixelAt(view)); }
    void release(Point view) { handlers.release(tool, pixelAt(view)); }
    void click(Point view, MouseButton button = MouseButton::Left)
    {
        press(view, button);
        release(view);
    }
    // Presses on the first image pixel, moves through the others and
    // releases on the last.
    void drag(const std::vector<Point>& pixels)
    {
        // The list must not be empty. With a single pixel the loop is skipped and the drag becomes
        // a plain click, press and release on the same spot.
        press(viewOf(pixels.front()));
        for (std::size_t i = 1; i < pixels.size(); ++i)
            moveTo(viewOf(pixels[i]));
        // The last pixel gets a move as well as the release, so the release never lands away from
        // the last preview. Tests of that case send their events themselves.
        release(viewOf(pixels.back()));
    }

    // Passed along with each event, so a test may change it between strokes and keep the colours
    // and image it has, as the picker test does.
    Tool tool;
    EditorState state;
    Surfaces surfaces;
    // Declared after state and surfaces because it is built from them; members are initialised in
    // order of declaration.
    ToolHandlers handlers{state, surfaces};
    bool modified = false;
    int repaints = 0;
};

// Every pixel from one to the other, a step at a time, diagonally first.
std::vector<Point> walk(Point from, Point to)
{
    // Both ends are in the path, and equal ends give a single point.
    std::vector<Point> path{from};
    Point p = from;
    while (p != to) {
        // The two comparisons give the sign of the remaining distance: 1, 0 or -1. From (2,3) to
        // (5,7) the path is (2,3), (3,4), (4,5), (5,6), (5,7): both axes advance until the column
        // is reached, then only the row.
        p.x += (to.x > p.x) - (to.x < p.x);
        p.y += (to.y > p.y) - (to.y < p.y);
        path.push_back(p);
    }
    return path;
}

// The tools a left drag paints with, the pen among them.
const Tool kStrokeTools[] = {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen};
// The same list without the pen. A shape depends only on where it was pressed and released, while
// the pen's trail follows the whole way of the pointer, so tests that compare different ways to
// the same end use this list.
const Tool kShapeTools[] = {Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen};

// --- Strokes ----------------------------------------------------------------

TEST(Strokes, LandOnExactlyThePixelsOfTheirShape)
{
    // The points are image pixels, not view coordinates; drag converts them.
    struct Case {
        const char* name;
        Tool tool;
        Point from;
        Point to;
        // The rows are views of string literals, which live as long as the program, so the table
        // holds no dangling text.
        std::vector<std::string_view> expected; // the top-left 10 x 10 pixels
    };
    const Case cases[] = {
        {"pen click paints one pixel", Tool::dot, {3, 4}, {3, 4},
            {
                "..........",
                "..........",
                "..........",
                "..........",
                "...#......",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
        {"pen drag along a row", Tool::dot, {2, 5}, {8, 5},
            {
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..#######.",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
        {"pen drag down a column", Tool::dot, {1, 1}, {1, 6},
            {
                "..........",
                ".#........",
                ".#........",
                ".#........",
                ".#........",
                ".#........",
                ".#........",
                "..........",
                "..........",
                "..........",
            }},
        {"line leaves its end pixel", Tool::line, {1, 1}, {6, 1},
            {
                "..........",
                ".#####....",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
        {"diagonal line", Tool::line, {1, 1}, {5, 5},
            {
                "..........",
                ".#........",
                "..#.......",
                "...#......",
                "....#.....",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
        {"line click paints nothing", Tool::line, {4, 4}, {4, 4},
            {
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
        {"rectangle outline", Tool::rects, {2, 3}, {5, 7},
            {
                "..........",
                "..........",
                "..........",
                "..####....",
                "..#..#....",
                "..#..#....",
                "..#..#....",
                "..####....",
                "..........",
                "..........",
            }},
        {"rectangle dragged up and left", Tool::rects, {5, 7}, {2, 3},
            {
                "..........",
                "..........",
                "..........",
                "..####....",
                "..#..#....",
                "..#..#....",
                "..#..#....",
                "..####....",
                "..........",
                "..........",
            }},
        {"filled rectangle", Tool::fillrects, {2, 3}, {5, 7},
            {
                "..........",
                "..........",
                "..........",
                "..####....",
                "..####....",
                "..####....",
                "..####....",
                "..####....",
                "..........",
                "..........",
            }},
        {"filled rectangle dragged up and left", Tool::fillrects, {5, 7}, {2, 3},
            {
                "..........",
                "..........",
                "..........",
                "..####....",
                "..####....",
                "..####....",
                "..####....",
                "..####....",
                "..........",
                "..........",
            }},
        {"one-pixel filled rectangle", Tool::fillrects, {4, 4}, {4, 4},
            {
                "..........",
                "..........",
                "..........",
                "..........",
                "....#.....",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
        {"one-pixel ellipse", Tool::en, {4, 4}, {4, 4},
            {
                "..........",
                "..........",
                "..........",
                "..........",
                "....#.....",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
        {"one-pixel filled ellipse", Tool::fillen, {4, 4}, {4, 4},
            {
                "..........",
                "..........",
                "..........",
                "..........",
                "....#.....",
                "..........",
                "..........",
                "..........",
                "..........",
                "..........",
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.tool);
        // The walk stops on every pixel between the ends, so a shape is previewed at many sizes
        // before the release and the expected picture also shows that those previews were taken
        // back.
        e.drag(walk(c.from, c.to));
        EXPECT_EQ(picture(e.image(), 10, 10), rows(c.expected));
        // Holds for the line click too, although it paints nothing: a left press counts as a
        // change whatever its stroke leaves behind.
        EXPECT_TRUE(e.modified);
        EXPECT_FALSE(e.state.drawing);
        // The pen is back in copy mode with the pen colour, and the brush
        // has the colour it had before the stroke.
        EXPECT_EQ(e.image().pen.mode, PenMode::Copy);
        EXPECT_EQ(e.image().pen.color, clBlack);
        EXPECT_EQ(e.image().brush.color, clWhite);
        // The magnified view shows the result.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(e.surfaces.Image2.GetPixel(x * 8 + 4, y * 8 + 4), e.image().GetPixel(x, y));
    }
}

TEST(Strokes, PenDragIsAnUnbrokenTrail)
{
    Editor e(Tool::dot);
    // A fast drag: the pointer jumps several pixels between moves.
    const std::vector<Point> path{{2, 2}, {7, 4}, {12, 12}, {6, 20}, {25, 9}, {25, 9}, {3, 28}};
    // The position (25,9) comes twice in a row, so the path also has a move that goes nowhere; it
    // must neither break the trail nor end it.
    e.drag(path);
    // Every pointer position is painted, and every painted pixel is reached
    // from the first through painted 8-neighbours.
    for (const Point& p : path)
        EXPECT_EQ(e.image().GetPixel(p.x, p.y), clBlack) << p.x << "," << p.y;
    // Indexed by row first, then column.
    std::vector<std::vector<bool>> seen(32, std::vector<bool>(32));
    std::vector<Point> stack{path.front()};
    // This is the first point of the path, (2,2), written out; it has to change together with the
    // path's start, or that pixel is counted twice.
    seen[2][2] = true;
    int reached = 0;
    while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        ++reached;
        // The step (0,0) is harmless, since the pixel itself is already marked as seen.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.x + dx;
                const int y = p.y + dy;
                // The path keeps to columns 2-25 and rows 2-28, so the neighbours of a painted
                // pixel stay within 1-29 and the indexes into the 32 x 32 table are in range. A
                // path touching the edge would need a bounds check here.
                if (e.image().GetPixel(x, y) == clBlack &&
                    !seen[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
                    // Marked when pushed rather than when popped, so a pixel with several painted
                    // neighbours enters the stack once and is counted once.
                    seen[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
                    stack.push_back({x, y});
                }
            }
    }
    // The search counts the black pixels connected to the start, the other side counts all black
    // pixels. They are equal only if no piece of the trail lies apart.
    EXPECT_EQ(reached, std::ranges::count(e.pixels(), clBlack)) << "the trail falls apart";
}

TEST(Strokes, ShapesLeavingTheViewAreClippedAndNothingWraps)
{
    // Press near a corner or edge, drag far outside on that side; the second
    // point is in view coordinates.
    const std::pair<Point, Point> drags[] = {
        {{2, 2}, {-60, -60}},
        {{29, 2}, {300, -40}},
        {{2, 29}, {-40, 300}},
        {{29, 29}, {300, 300}},
        {{16, 1}, {16, -70}},
        {{30, 16}, {330, 16}},
    };
    for (Tool tool : kStrokeTools) {
        for (const auto& [from, toView] : drags) {
            SCOPED_TRACE(toolName(tool));
            Editor e(tool);
            // The press is given as an image pixel and goes through viewOf, while the move and
            // release use the raw view point outside the image.
            e.press(viewOf(from));
            e.moveTo(toView);
            e.release(toView);
            // Every changed pixel lies in the box between the press and the
            // release; a wrapped coordinate would land on the far side.
            const Point to{viewToImage(toView.x), viewToImage(toView.y)};
            // The drags go in all directions, so either end may be the smaller one on each axis.
            // The far end may be negative or beyond 31, which leaves the box open towards that
            // side.
            const auto inBox = [&](int x, int y) {
                return x >= std::min(from.x, to.x) && x <= std::max(from.x, to.x) && y >= std::min(from.y, to.y) &&
                    y <= std::max(from.y, to.y);
            };
            int changed = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const Colour c = e.image().GetPixel(x, y);
                    // The document starts all olive, so any other colour was written by the
                    // stroke.
                    if (c == clOlive)
                        continue;
                    ++changed;
                    // A preview pixel left on olive would be olive XOR blue, which is neither
                    // olive nor black.
                    ASSERT_EQ(c, clBlack) << "a preview survived at " << x << "," << y;
                    ASSERT_TRUE(inBox(x, y)) << x << "," << y;
                }
            // Line and ellipse outline are not required to show anything; for them the loop above
            // only proves that what does appear is black and inside the box.
            if (tool != Tool::line && tool != Tool::en) {
                EXPECT_GT(changed, 0);
            }
        }
    }
}

// Any drag whose release is at its last move leaves exactly what a straight
// press, move and release to that point leaves: no preview survives, and
// the result does not depend on the way the pointer went.
TEST(Strokes, PreviewsLeaveNoTrace)
{
    // A fixed seed makes each run of the same build draw the same strokes, so a failure named by
    // tool and round can be repeated.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> inside(0, 255);
    // The view is 32 * 8 = 256 pixels wide, 0 to 255; this range reaches 90 pixels beyond it on
    // both sides.
    std::uniform_int_distribution<int> anywhere(-90, 345);
    std::uniform_int_distribution<int> steps(0, 12);
    std::uniform_int_distribution<int> colour(0, 0xFFFFFF);

    for (Tool tool : kShapeTools) {
        for (int round = 0; round < 25; ++round) {
            SCOPED_TRACE(std::string(toolName(tool)) + " round " + std::to_string(round));
            // A busy background, so a leftover XOR pixel cannot hide.
            std::vector<Colour> background(32 * 32);
            for (Colour& c : background)
                c = static_cast<Colour>(colour(rng));
            // These points are view coordinates already and go to the editor without viewOf. The
            // press is always inside; only moves may leave the view.
            const Point press{inside(rng), inside(rng)};
            // May be empty, which makes the stroke a press and release in place.
            std::vector<Point> moves(static_cast<std::size_t>(steps(rng)));
            for (Point& m : moves)
                m = round % 3 == 0 ? Point{anywhere(rng), anywhere(rng)} : Point{inside(rng), inside(rng)};
            // Some strokes are one-pixel or degenerate boxes.
            if (round % 5 == 1 && !moves.empty())
                moves.back() = press;
            // The end gets the press's column but keeps its own row, so the box is one pixel wide.
            if (round % 5 == 2 && !moves.empty())
                moves.back() = Point{press.x, moves.back().y};
            const Point end = moves.empty() ? press : moves.back();

            // Each run has a fresh editor with the same background, laid down before the press, so
            // two results can differ only by the path between press and release.
            auto run = [&](const std::vector<Point>& path) {
                Editor e(tool);
                std::ranges::copy(background, e.image().writablePixels().begin());
                e.press(press);
                for (const Point& m : path)
                    e.moveTo(m);
                e.release(end);
                return e.pixels();
            };
            // If the end is the press point itself, the straight stroke has no move at all. A
            // wandering stroke that returns there must still match that plain click.
            const std::vector<Colour> straight = run(end == press ? std::vector<Point>{} : std::vector{end});
            const std::vector<Colour> wandering = run(moves);
            ASSERT_EQ(wandering, straight);

            // The straight stroke changed only pixels that now carry the pen colour.
            for (std::size_t i = 0; i < straight.size(); ++i)
                if (straight[i] != background[i]) {
                    ASSERT_EQ(straight[i], clBlack) << "pixel " << i % 32 << "," << i / 32;
                }
        }
    }
}

// The release need not come where the last move was; no preview survives
// then either.
TEST(Strokes, AReleaseAwayFromTheLastMoveLeavesNoPreview)
{
    for (Tool tool : kShapeTools) {
        // The last preview runs from (2,2) to (8,8). The releases fall inside it, beside it, back
        // on the press, and on the other side of the press column.
        for (const Point releasedOn : {Point{5, 5}, Point{9, 2}, Point{2, 2}, Point{1, 9}}) {
            SCOPED_TRACE(std::string(toolName(tool)) + " released on " + std::to_string(releasedOn.x) + "," +
                std::to_string(releasedOn.y));
            Editor e(tool);
            e.press(viewOf({2, 2}));
            e.moveTo(viewOf({8, 8}));
            e.release(viewOf(releasedOn));
            // Only the untouched olive and the finished black shape may remain; a third colour is
            // a piece of preview.
            EXPECT_EQ(std::ranges::count_if(e.pixels(), [](Colour c) { return c != clOlive && c != clBlack; }), 0)
                << picture(e.image(), 12, 12);
        }
    }
}

TEST(Strokes, OnlyTheLeftButtonStartsAStrokeAndAnyReleaseEndsIt)
{
    // One editor serves all the buttons, so a stroke wrongly begun by one of them would still show
    // up in the checks for the next.
    Editor e(Tool::rects);
    for (MouseButton b : {MouseButton::Right, MouseButton::Middle, MouseButton::Other}) {
        e.press(viewOf({2, 2}), b);
        EXPECT_FALSE(e.state.drawing);
        e.moveTo(viewOf({6, 6}));
        e.release(viewOf({6, 6}));
        EXPECT_FALSE(e.modified);
        EXPECT_EQ(picture(e.image(), 10, 10), picture(Surface(10, 10, clOlive), 10, 10));
    }

    // A right click during a left drag finishes the stroke at the right
    // button's release.
    e.press(viewOf({1, 1}));
    e.moveTo(viewOf({3, 3}));
    e.press(viewOf({3, 3}), MouseButton::Right);
    EXPECT_TRUE(e.state.drawing) << "the right press changes nothing";
    // A release carries no button, so the handlers cannot tell whose it is; the first one after
    // the press finishes the rectangle from (1,1) to (3,3).
    e.release(viewOf({3, 3}));
    EXPECT_FALSE(e.state.drawing);
    const std::string afterRight = picture(e.image(), 10, 10);
    EXPECT_EQ(afterRight,
        rows({
            "..........",
            ".###......",
            ".#.#......",
            ".###......",
            "..........",
            "..........",
            "..........",
            "..........",
            "..........",
            "..........",
        }));
    // The later left release draws nothing.
    e.moveTo(viewOf({8, 8}));
    // The stroke is already over, so this release finds nothing to finish. If it did, the
    // rectangle would grow to (8,8).
    e.release(viewOf({8, 8}));
    EXPECT_EQ(picture(e.image(), 10, 10), afterRight);
}

TEST(Strokes, PreviewsAreDrawnInBlueXorOnTheImageAndShowInTheView)
{
    Editor e(Tool::line);
    e.press(viewOf({1, 1}));
    e.moveTo(viewOf({6, 1}));
    // XOR undoes itself: olive XOR blue, XORed with blue again, is olive. That is why drawing the
    // same preview a second time can remove it without a saved copy.
    const Colour preview = clOlive ^ clBlue;
    EXPECT_EQ(e.image().GetPixel(3, 1), preview);
    // The centre of image pixel (3,1) in the magnified view, (28,12); the view has to follow
    // during the drag, not only at its end.
    EXPECT_EQ(e.surfaces.Image2.GetPixel(3 * 8 + 4, 1 * 8 + 4), preview);
    // The pen stays in XOR mode while the stroke is open; the stroke table above checks that the
    // release puts it back to copy.
    EXPECT_EQ(e.image().pen.mode, PenMode::Xor);
    e.release(viewOf({6, 1}));
    EXPECT_EQ(e.image().GetPixel(3, 1), clBlack);
}

TEST(Strokes, MovesWithoutAButtonChangeNothingButAskForARepaint)
{
    for (Tool tool : kStrokeTools) {
        SCOPED_TRACE(toolName(tool));
        Editor e(tool);
        for (const Point view : {Point{42, 250}, Point{1, 1}, Point{255, 255}}) {
            // Cleared before each move, so the count must be exactly one per move rather than a
            // total over the three.
            e.repaints = 0;
            e.moveTo(view);
            EXPECT_EQ(e.repaints, 1) << "the coordinate labels changed";
        }
        EXPECT_FALSE(e.modified);
        EXPECT_EQ(std::ranges::count(e.pixels(), clOlive), 32 * 32);
    }
}

// --- Flood fill ---------------------------------------------------------------

TEST(FloodFill, FillsTheConnectedRegionInThePenColour)
{
    Editor e(Tool::flood);
    Surface& image = e.image();
    // A red wall across the image splits it in two.
    for (int y = 0; y < 32; ++y)
        image.SetPixel(10, y, clRed);
    // The wall was painted straight onto the surface, so it is saved by hand here. Without this
    // the restore below would not bring the wall back.
    e.surfaces.copy_bmp("buckup");
    e.click(viewOf({3, 3}));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(image.GetPixel(x, y), x < 10 ? clBlack : x == 10 ? clRed : clOlive) << x << "," << y;
    EXPECT_TRUE(e.modified);
    // The fill is complete at the press, so no stroke is left open for a later move or release to
    // act on.
    EXPECT_FALSE(e.state.drawing) << "a fill starts no stroke";
    EXPECT_EQ(image.brush.color, clWhite) << "the brush keeps its colour";
    EXPECT_EQ(e.surfaces.Image2.GetPixel(3 * 8 + 4, 3 * 8 + 4), clBlack);
    // No checkpoint: Undo goes back to before the fill.
    e.surfaces.copy_bmp("restore");
    // Had the fill saved its own result, this pixel would come back black. The red wall pixel
    // below shows that the restored picture is the one saved after the wall was drawn.
    EXPECT_EQ(image.GetPixel(3, 3), clOlive);
    EXPECT_EQ(image.GetPixel(10, 3), clRed);
}

TEST(FloodFill, CoversTheBlankImageAndOnlyTheLeftButtonFills)
{
    Editor e(Tool::flood);
    for (MouseButton b : {MouseButton::Right, MouseButton::Middle, MouseButton::Other}) {
        e.click(viewOf({5, 5}), b);
        EXPECT_FALSE(e.modified);
        EXPECT_EQ(e.image().GetPixel(5, 5), clOlive);
    }
    // The blank image is a single region, so a seed in the corner must reach all 1024 pixels.
    e.click(viewOf({31, 0}));
    EXPECT_EQ(std::ranges::count(e.pixels(), clBlack), 32 * 32);

    // Filling where the pen colour already is changes nothing but still
    // counts as a change.
    e.modified = false;
    // The region already has the pen colour, which a fill must survive without looping; the press
    // still reports a change, as it goes by the action and not by the pixels.
    e.click(viewOf({5, 5}));
    EXPECT_EQ(std::ranges::count(e.pixels(), clBlack), 32 * 32);
    EXPECT_TRUE(e.modified);
}

// --- Colour picker ------------------------------------------------------------

TEST(Picker, LeftTakesThePenRightTakesTheBrush)
{
    Editor e(Tool::spoite);
    // Written directly to the image and not through a press, so the modified mark stays clear for
    // the check at the end.
    e.image().SetPixel(7, 7, clRed);
    const std::vector<Colour> before = e.pixels();

    // The returned effect only tells the window which colour changed; the handlers have already
    // stored it, as the checks after the release show.
    EXPECT_EQ(e.press(viewOf({7, 7}), MouseButton::Right), PickEffect::Brush);
    e.release(viewOf({7, 7}));
    EXPECT_EQ(e.image().brush.color, clRed);
    EXPECT_EQ(e.state.pen_color, clBlack);

    // The olive background for the pen.
    EXPECT_EQ(e.press(viewOf({1, 1})), PickEffect::Pen);
    e.release(viewOf({1, 1}));
    EXPECT_EQ(e.state.pen_color, clOlive);
    // The pen colour is kept in two places, the editor state and the image's pen, and a pick must
    // change both together.
    EXPECT_EQ(e.image().pen.color, clOlive);

    for (MouseButton b : {MouseButton::Middle, MouseButton::Other}) {
        EXPECT_EQ(e.press(viewOf({7, 7}), b), PickEffect::None);
        e.release(viewOf({7, 7}));
    }
    EXPECT_EQ(e.state.pen_color, clOlive);
    EXPECT_EQ(e.image().brush.color, clRed);
    EXPECT_FALSE(e.modified) << "picking is no change to the image";
    EXPECT_FALSE(e.state.drawing);
    EXPECT_EQ(e.pixels(), before);

    // The next pen stroke paints olive.
    e.tool = Tool::dot;
    // The pixel is still red from the setup, so finding it olive afterwards proves that the stroke
    // used the picked colour.
    e.click(viewOf({7, 7}));
    EXPECT_EQ(e.image().GetPixel(7, 7), clOlive);
}

} // namespace
} // namespace tesmora
