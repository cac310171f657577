/*
 * Drives the form with simulated mouse and key events and checks the pixels each tool leaves, plus
 * the colours, labels and flags that go with them. Two scales meet here: the image is 32 by 32
 * pixels and the view shows each of them as 8 by 8, so FormDriver::pixel turns an image pixel into
 * a view position before it is pressed or moved to. A stroke is a press, any number of moves and a
 * release, with the tool selected before the press. Shape tools show an XOR preview during the
 * moves and paint the final shape at the release. Every test builds its own FormDriver, so no
 * image or tool choice carries over from another test.
 */
#include "tests/support/form_driver.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tesmora {
namespace {

using testing::FormDriver;
using testing::picture;

constexpr Colour clRed = rgb(255, 0, 0);

// Maps a tool to the form's button for it, so tests can loop over Tool values and still choose the
// tool by its button.
QToolButton* buttonFor(TForm1& f, Tool t)
{
    // There is no default case, so a compiler that checks switches over enums can report a Tool
    // added later without a button here.
    switch (t) {
    case Tool::dot: return f.dot;
    case Tool::line: return f.line;
    case Tool::rects: return f.rects;
    case Tool::fillrects: return f.fillrects;
    case Tool::en: return f.en;
    case Tool::fillen: return f.fillen;
    case Tool::flood: return f.flood;
    case Tool::spoite: return f.spoite;
    }
    // Reached only by a value that is none of the enumerators above.
    return nullptr;
}

// Drags through every listed image pixel, pressing on the first and
// releasing on the last.
void drag(FormDriver& d, const std::vector<QPoint>& pixels)
{
    // The path must hold at least one pixel, since front() and back() on an empty vector are
    // undefined.
    d.press(FormDriver::pixel(pixels.front().x(), pixels.front().y()));
    // Starts at the second pixel because the press already covers the first. A path of one pixel
    // is therefore a plain click with no move at all.
    for (std::size_t i = 1; i < pixels.size(); ++i)
        d.moveTo(FormDriver::pixel(pixels[i].x(), pixels[i].y()));
    // Releases where the last move already put the pointer, so the release adds no new position.
    d.release(FormDriver::pixel(pixels.back().x(), pixels.back().y()));
}

// Lists the pixels from one point to the other, both ends included, with no gap between
// neighbours. Each comparison pair gives -1, 0 or 1, so both axes advance together until one
// arrives and the other goes on alone: (2, 3) to (5, 7) runs through (3, 4), (4, 5), (5, 6) and
// then (5, 7). Equal ends give a single pixel.
std::vector<QPoint> walk(QPoint from, QPoint to)
{
    std::vector<QPoint> path{from};
    QPoint p = from;
    while (p != to) {
        p += QPoint((to.x() > p.x()) - (to.x() < p.x()), (to.y() > p.y()) - (to.y() < p.y()));
        path.push_back(p);
    }
    return path;
}

// One drag and the picture it must leave. Both points are image pixels, not view positions, and
// the picture has a newline after each row, the last one included.
struct StrokeCase {
    const char* name;
    Tool tool;
    QPoint from;
    QPoint to;
    const char* expected; // rows 0..9, columns 0..9 of the image
};

// Runs each drag through a fresh form and compares the top left 10 by 10 pixels. The line tool
// leaves out its end pixel, so (1, 1) to (6, 1) paints columns 1 to 5 and a click paints nothing,
// while the box tools include both corners and turn a click into one pixel.
TEST(Strokes, LandOnExactlyThePixelsOfTheirShape)
{
    const StrokeCase cases[] = {
        {"pen click paints one pixel", Tool::dot, {3, 4}, {3, 4},
            "..........\n..........\n..........\n..........\n...#......\n"
            "..........\n..........\n..........\n..........\n..........\n"},
        {"pen drag along a row", Tool::dot, {2, 5}, {8, 5},
            "..........\n..........\n..........\n..........\n..........\n"
            "..#######.\n..........\n..........\n..........\n..........\n"},
        {"pen drag down a column", Tool::dot, {1, 1}, {1, 6},
            "..........\n.#........\n.#........\n.#........\n.#........\n"
            ".#........\n.#........\n..........\n..........\n..........\n"},
        {"line leaves its end pixel", Tool::line, {1, 1}, {6, 1},
            "..........\n.#####....\n..........\n..........\n..........\n"
            "..........\n..........\n..........\n..........\n..........\n"},
        {"diagonal line", Tool::line, {1, 1}, {5, 5},
            "..........\n.#........\n..#.......\n...#......\n....#.....\n"
            "..........\n..........\n..........\n..........\n..........\n"},
        {"rectangle outline", Tool::rects, {2, 3}, {5, 7},
            "..........\n..........\n..........\n..####....\n..#..#....\n"
            "..#..#....\n..#..#....\n..####....\n..........\n..........\n"},
        {"rectangle dragged up and left", Tool::rects, {5, 7}, {2, 3},
            "..........\n..........\n..........\n..####....\n..#..#....\n"
            "..#..#....\n..#..#....\n..####....\n..........\n..........\n"},
        {"filled rectangle", Tool::fillrects, {2, 3}, {5, 7},
            "..........\n..........\n..........\n..####....\n..####....\n"
            "..####....\n..####....\n..####....\n..........\n..........\n"},
        {"filled rectangle dragged up and left", Tool::fillrects, {5, 7}, {2, 3},
            "..........\n..........\n..........\n..####....\n..####....\n"
            "..####....\n..####....\n..####....\n..........\n..........\n"},
        {"one-pixel filled rectangle", Tool::fillrects, {4, 4}, {4, 4},
            "..........\n..........\n..........\n..........\n....#.....\n"
            "..........\n..........\n..........\n..........\n..........\n"},
        {"line click paints nothing", Tool::line, {4, 4}, {4, 4},
            "..........\n..........\n..........\n..........\n..........\n"
            "..........\n..........\n..........\n..........\n..........\n"},
        {"one-pixel ellipse", Tool::en, {4, 4}, {4, 4},
            "..........\n..........\n..........\n..........\n....#.....\n"
            "..........\n..........\n..........\n..........\n..........\n"},
        {"one-pixel filled ellipse", Tool::fillen, {4, 4}, {4, 4},
            "..........\n..........\n..........\n..........\n....#.....\n"
            "..........\n..........\n..........\n..........\n..........\n"},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormDriver d;
        d.selectTool(buttonFor(*d.form, c.tool));
        drag(d, walk(c.from, c.to));
        // The last two arguments are the final column and row, included, so 0 to 9 gives ten of
        // each.
        EXPECT_EQ(picture(d.image(), 0, 0, 9, 9), c.expected);
        // Holds for every case, even the line click that paints no pixel: finishing a stroke marks
        // the image as modified whether or not a pixel changed.
        EXPECT_TRUE(d.form->state().modified);
        EXPECT_FALSE(d.form->state().drawing);
        // The previews switch the pen to XOR, so the mode has to be back at Copy once the stroke
        // is over, with the pen and brush colours as they were.
        EXPECT_EQ(d.image().pen.mode, PenMode::Copy);
        EXPECT_EQ(d.image().pen.color, clBlack);
        EXPECT_EQ(d.image().brush.color, clWhite);
        // The magnified view shows the result.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(d.form->surfaces().Image2.GetPixel(x * 8 + 4, y * 8 + 4), d.image().GetPixel(x, y));
    }
}

// Checks that the trail is one piece by flooding it from the first pointer position and comparing
// the number of pixels reached with the number painted.
TEST(Strokes, PenDragIsAnUnbrokenTrail)
{
    FormDriver d;
    // A fast drag: the pointer jumps several pixels between moves.
    const std::vector<QPoint> path{{2, 2}, {7, 4}, {12, 12}, {6, 20}, {25, 9}, {25, 9}, {3, 28}};
    // No tool is selected first, so this relies on the form starting with the pen. The path holds
    // (25, 9) twice, which covers a move that goes nowhere.
    drag(d, path);
    // Every painted pixel has a painted 8-neighbour, and every pointer
    // position is painted.
    for (const QPoint& p : path)
        EXPECT_EQ(d.image().GetPixel(p.x(), p.y()), clBlack) << p.x() << "," << p.y();
    // Indexed by row first, then column.
    std::vector<std::vector<bool>> seen(32, std::vector<bool>(32));
    std::vector<QPoint> stack{path.front()};
    // Must be the first pixel of the path, (2, 2), which is already on the stack. Left unmarked,
    // it would be pushed again by a neighbour and counted twice.
    seen[2][2] = true;
    int reached = 0;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++reached;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.x() + dx, y = p.y() + dy;
                // The bounds are tested before the lookup into seen, which has no cells outside 0
                // to 31. Pixels are marked when pushed, not when popped, so each is counted once
                // however many neighbours lead to it.
                if (x >= 0 && y >= 0 && x < 32 && y < 32 && !seen[y][x] && d.image().GetPixel(x, y) == clBlack) {
                    seen[y][x] = true;
                    stack.push_back({x, y});
                }
            }
    }
    // Counts the black pixels of the whole image, so a piece cut off from the start makes this
    // larger than the number reached.
    int painted = 0;
    for (Colour c : d.image().pixels())
        painted += c == clBlack ? 1 : 0;
    EXPECT_EQ(reached, painted) << "the trail falls apart";
}

TEST(Strokes, ShapesLeavingTheViewAreClippedAndNothingWraps)
{
    // The fill and the picker are left out because they act on a single pixel and drag no shape.
    const Tool tools[] = {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen};
    // Press near a corner or edge, drag far outside on that side.
    const std::pair<QPoint, QPoint> drags[] = {
        {{2, 2}, {-60, -60}},
        {{29, 2}, {300, -40}},
        {{2, 29}, {-40, 300}},
        {{29, 29}, {300, 300}},
        {{16, 1}, {16, -70}},
        {{30, 16}, {330, 16}},
    };
    for (Tool tool : tools) {
        // The two points of a pair use different scales: the press is an image pixel, the release
        // a view position that may lie far outside the view.
        for (const auto& [from, toView] : drags) {
            SCOPED_TRACE(static_cast<int>(tool));
            FormDriver d;
            d.selectTool(buttonFor(*d.form, tool));
            d.press(FormDriver::pixel(from.x(), from.y()));
            d.moveTo(toView);
            d.release(toView);
            // Every changed pixel lies in the box between the press and the
            // release; a wrapped coordinate would land on the far side.
            const QPoint to(viewToImage(toView.x()), viewToImage(toView.y()));
            // The press at (29, 2) with its release at view (300, -40) gives the image point (37,
            // -5), so the box covers columns 29 to 37 and rows -5 to 2, of which columns 29 to 31
            // and rows 0 to 2 are visible. A column 37 wrapped round by 32 would paint column 5,
            // outside the box.
            const auto inBox = [&](int x, int y) {
                return x >= std::min(from.x(), to.x()) && x <= std::max(from.x(), to.x()) &&
                    y >= std::min(from.y(), to.y()) && y <= std::max(from.y(), to.y());
            };
            int changed = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const Colour c = d.image().GetPixel(x, y);
                    // Olive is the colour of the untouched image, so any other colour means the
                    // stroke painted here.
                    if (c == clOlive)
                        continue;
                    ++changed;
                    ASSERT_EQ(c, clBlack) << "a preview survived at " << x << "," << y;
                    ASSERT_TRUE(inBox(x, y)) << x << "," << y;
                }
            // The line and the ellipse outline are not required to leave a visible pixel; the
            // colour and box checks above still cover whatever they paint.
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
    // The fixed seed repeats the same strokes on each run with the same standard library, so a
    // failing tool and round can be run again.
    std::mt19937 rng(20261215);
    // View positions: 32 image pixels of 8 give 0 to 255. The range below goes 90 past either
    // edge.
    std::uniform_int_distribution<int> inside(0, 255);
    std::uniform_int_distribution<int> anywhere(-90, 345);
    std::uniform_int_distribution<int> steps(0, 12);
    std::uniform_int_distribution<int> colour(0, 0xFFFFFF);

    // The pen is missing because its trail does depend on the way the pointer went.
    const Tool tools[] = {Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen};
    for (Tool tool : tools) {
        for (int round = 0; round < 25; ++round) {
            SCOPED_TRACE("tool " + std::to_string(static_cast<int>(tool)) + " round " + std::to_string(round));
            // A busy background, so a leftover XOR pixel cannot hide.
            std::vector<Colour> background(32 * 32);
            for (Colour& c : background)
                c = static_cast<Colour>(colour(rng));
            const QPoint press(inside(rng), inside(rng));
            std::vector<QPoint> moves(static_cast<std::size_t>(steps(rng)));
            for (QPoint& m : moves)
                m = round % 3 == 0 ? QPoint(anywhere(rng), anywhere(rng)) : QPoint(inside(rng), inside(rng));
            // Some strokes are one-pixel or degenerate boxes.
            if (round % 5 == 1 && !moves.empty())
                moves.back() = press;
            // Puts the last move in the press's view column, which makes a box one pixel wide.
            if (round % 5 == 2 && !moves.empty())
                moves.back() = QPoint(press.x(), moves.back().y());
            // The release has to be at the last move, or at the press if there was none; the
            // comparison below holds only for strokes that end this way.
            const QPoint end = moves.empty() ? press : moves.back();

            // Plays one stroke on a new form over the same background and returns a copy of the
            // pixels, since the form is destroyed on return. The background must be in place
            // before the press, so that the stroke starts from it.
            auto run = [&](const std::vector<QPoint>& path) {
                FormDriver d;
                d.selectTool(buttonFor(*d.form, tool));
                std::copy(background.begin(), background.end(), d.image().pixels().begin());
                d.press(press);
                for (const QPoint& m : path)
                    d.moveTo(m);
                d.release(end);
                return std::vector<Colour>(d.image().pixels().begin(), d.image().pixels().end());
            };
            // If the stroke ends on its press, the reference is a bare click without moves, so a
            // wandering drag that comes back must equal that click.
            const std::vector<Colour> straight = run(end == press ? std::vector<QPoint>{} : std::vector{end});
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

TEST(Strokes, OnlyTheLeftButtonStartsAStrokeAndAnyReleaseEndsIt)
{
    FormDriver d;
    TForm1& f = *d.form;
    d.selectTool(f.rects);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        d.press(FormDriver::pixel(2, 2), b);
        d.moveTo(FormDriver::pixel(6, 6));
        d.release(FormDriver::pixel(6, 6), b);
        EXPECT_FALSE(f.state().modified);
        EXPECT_EQ(picture(d.image(), 0, 0, 9, 9), picture(Surface(10, 10, clOlive), 0, 0, 9, 9));
    }

    // A right click during a left drag finishes the stroke at the right release.
    d.press(FormDriver::pixel(1, 1));
    d.moveTo(FormDriver::pixel(3, 3));
    // The left button has not been released yet, so both buttons are down here and the stroke in
    // progress is the left one.
    QTest::mousePress(f.Image2, Qt::RightButton, Qt::NoModifier, FormDriver::pixel(3, 3));
    QTest::mouseRelease(f.Image2, Qt::RightButton, Qt::NoModifier, FormDriver::pixel(3, 3));
    EXPECT_FALSE(f.state().drawing);
    const std::string afterRight = picture(d.image(), 0, 0, 9, 9);
    EXPECT_EQ(afterRight,
        "..........\n.###......\n.#.#......\n.###......\n..........\n"
        "..........\n..........\n..........\n..........\n..........\n");
    // The stroke is already over, so this move must not start a new preview and the left release
    // must not paint a second rectangle.
    d.moveTo(FormDriver::pixel(8, 8));
    d.release(FormDriver::pixel(8, 8));
    EXPECT_EQ(picture(d.image(), 0, 0, 9, 9), afterRight) << "the later left release draws nothing";
}

TEST(Strokes, PreviewsShowInBothViewsDuringTheDrag)
{
    FormDriver d;
    TForm1& f = *d.form;
    d.selectTool(f.line);
    d.press(FormDriver::pixel(1, 1));
    d.moveTo(FormDriver::pixel(6, 1));
    // XOR undoes itself: applying blue to the olive pixel gives this colour, and applying it again
    // brings the olive back. That is how a preview can be removed without a saved copy.
    const Colour preview = clOlive ^ clBlue;
    EXPECT_EQ(d.image().GetPixel(3, 1), preview);
    // Each image pixel fills an 8 by 8 block of the view, so times 8 plus 4 is a point well inside
    // it: pixel (3, 1) is read at (28, 12).
    EXPECT_EQ(f.surfaces().Image2.GetPixel(3 * 8 + 4, 1 * 8 + 4), preview);
    EXPECT_EQ(d.image().pen.mode, PenMode::Xor);
    d.release(FormDriver::pixel(6, 1));
    EXPECT_EQ(d.image().GetPixel(3, 1), clBlack);
}

TEST(Strokes, CommandsWaitWhileAStrokeIsUnderWay)
{
    FormDriver d;
    TForm1& f = *d.form;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.bmp"));
    d.selectTool(f.rects);
    d.press(FormDriver::pixel(1, 1));
    d.moveTo(FormDriver::pixel(6, 6));
    // Neither Undo nor Save may act on the image while its preview is in it.
    QTest::keyClick(f.Image2, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(f.Image2, Qt::Key_S, Qt::ControlModifier);
    // A Save that went ahead would have asked for a file name. That Undo was held back shows in
    // the picture below, where the outline is complete.
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
    d.release(FormDriver::pixel(6, 6));
    EXPECT_EQ(picture(d.image(), 0, 0, 7, 7),
        "........\n.######.\n.#....#.\n.#....#.\n.#....#.\n"
        ".#....#.\n.######.\n........\n");
    // Afterwards they work again.
    d.dialogs.saveFiles.push_back(file);
    QTest::keyClick(f.Image2, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(file));
}

// Labels show image coordinates, which are the view position divided by 8 and cut toward zero.
// View 42 is therefore 5, and on the negative side -1 to -7 still read 0, with -8 the first to
// read -1.
TEST(CoordinateLabels, FollowThePointerInsideAndOutsideTheView)
{
    struct Case {
        QPoint view;
        const char* x;
        const char* y;
    };
    FormDriver d;
    TForm1& f = *d.form;
    // Moves without a button change only the labels.
    const Case inside[] = {{{42, 250}, "X:5", "Y:31"}, {{1, 1}, "X:0", "Y:0"}, {{255, 255}, "X:31", "Y:31"}};
    for (const Case& c : inside) {
        d.moveTo(c.view);
        EXPECT_EQ(f.pos_x->text(), QString::fromUtf8(c.x)) << c.view.x();
        EXPECT_EQ(f.pos_y->text(), QString::fromUtf8(c.y)) << c.view.y();
    }
    EXPECT_FALSE(f.state().modified);
    for (Colour c : d.image().pixels())
        ASSERT_EQ(c, clOlive);

    // While a button is held the view keeps reporting from outside it.
    const Case outside[] = {
        {{-1, 8}, "X:0", "Y:1"},
        {{-7, 15}, "X:0", "Y:1"},
        {{-8, 16}, "X:-1", "Y:2"},
        {{-15, -9}, "X:-1", "Y:-1"},
        {{-16, 300}, "X:-2", "Y:37"},
        {{400, -70}, "X:50", "Y:-8"},
    };
    d.selectTool(f.rects);
    // The button stays down through the whole loop and is released only after it, because the view
    // reports positions outside itself only during a drag.
    d.press(FormDriver::pixel(0, 10));
    for (const Case& c : outside) {
        d.moveTo(c.view);
        EXPECT_EQ(f.pos_x->text(), QString::fromUtf8(c.x)) << c.view.x();
        EXPECT_EQ(f.pos_y->text(), QString::fromUtf8(c.y)) << c.view.y();
    }
    d.release(FormDriver::pixel(0, 10));
}

TEST(FloodFill, FillsTheConnectedRegionInThePenColour)
{
    FormDriver d;
    TForm1& f = *d.form;
    Surface& img = d.image();
    // A red wall across the image splits it in two.
    for (int y = 0; y < 32; ++y)
        img.SetPixel(10, y, clRed);
    f.surfaces().copy_bmp("buckup");
    d.selectTool(f.flood);
    d.press(FormDriver::pixel(3, 3));
    d.release(FormDriver::pixel(3, 3));
    // The wall is one pixel wide and runs the full height, so the fill from (3, 3) has to stop at
    // column 9, leaving column 10 red and everything beyond it olive.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(img.GetPixel(x, y), x < 10 ? clBlack : x == 10 ? clRed : clOlive) << x << "," << y;
    EXPECT_TRUE(f.state().modified);
    // The region takes the pen colour, so the brush must not be left holding it afterwards.
    EXPECT_EQ(img.brush.color, clWhite) << "the brush keeps its colour";
    EXPECT_EQ(f.surfaces().Image2.GetPixel(3 * 8 + 4, 3 * 8 + 4), clBlack);
    // No checkpoint: Undo goes back to before the fill.
    f.Undo1->trigger();
    EXPECT_EQ(img.GetPixel(3, 3), clOlive);
}

TEST(FloodFill, CoversTheBlankImageAndOnlyTheLeftButtonFills)
{
    FormDriver d;
    TForm1& f = *d.form;
    d.selectTool(f.flood);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        d.press(FormDriver::pixel(5, 5), b);
        d.release(FormDriver::pixel(5, 5), b);
        EXPECT_FALSE(f.state().modified);
        EXPECT_EQ(d.image().GetPixel(5, 5), clOlive);
    }
    // Starts in a corner, so the fill has to travel across the whole image to pass.
    d.press(FormDriver::pixel(31, 0));
    d.release(FormDriver::pixel(31, 0));
    for (Colour c : d.image().pixels())
        ASSERT_EQ(c, clBlack);

    // Filling where the pen colour already is changes nothing but still counts.
    d.dialogs.answers.push_back(false); // New: do not save
    d.form->New1->trigger();
    ASSERT_FALSE(f.state().modified);
    d.press(FormDriver::pixel(5, 5));
    d.release(FormDriver::pixel(5, 5));
    // Pixel (5, 5) already has the pen colour after the first click, so this one fills black with
    // black.
    d.press(FormDriver::pixel(5, 5));
    d.release(FormDriver::pixel(5, 5));
    for (Colour c : d.image().pixels())
        ASSERT_EQ(c, clBlack);
    EXPECT_TRUE(f.state().modified);
}

// The pen colour has to agree in three places after a pick: the form's state, the image's pen and
// the colour swatch. The brush is checked on the image and its swatch.
TEST(Picker, LeftTakesThePenRightTakesTheBrush)
{
    FormDriver d;
    TForm1& f = *d.form;
    d.image().SetPixel(7, 7, clRed);
    d.selectTool(f.spoite);

    d.press(FormDriver::pixel(7, 7), Qt::RightButton);
    d.release(FormDriver::pixel(7, 7), Qt::RightButton);
    EXPECT_EQ(d.image().brush.color, clRed);
    EXPECT_EQ(f.brushcolor->color(), QColor(255, 0, 0));
    EXPECT_EQ(f.state().pen_color, clBlack);

    // The olive background for the pen: the next pen stroke paints olive.
    d.press(FormDriver::pixel(1, 1));
    d.release(FormDriver::pixel(1, 1));
    EXPECT_EQ(f.state().pen_color, clOlive);
    EXPECT_EQ(d.image().pen.color, clOlive);
    EXPECT_EQ(f.pencolor->color(), QColor(128, 128, 0));

    // The pixel under the pointer is red and the pen is olive, so a middle click that picked
    // anything would show.
    d.press(FormDriver::pixel(7, 7), Qt::MiddleButton);
    d.release(FormDriver::pixel(7, 7), Qt::MiddleButton);
    EXPECT_EQ(f.state().pen_color, clOlive);
    EXPECT_FALSE(f.state().modified) << "picking is no change to the image";

    d.selectTool(f.dot);
    // Paints over the red pixel, which proves that the picked colour is the one a stroke really
    // uses.
    d.press(FormDriver::pixel(7, 7));
    d.release(FormDriver::pixel(7, 7));
    EXPECT_EQ(d.image().GetPixel(7, 7), clOlive);
}

} // namespace
} // namespace tesmora
