// Shift holding a shape to its clean form, and 縁取り, in the window: the
// preview follows Shift at once and leaves no trace, and each command is one
// step of its own.
#include "../recovery/recovery_test_support.h"
#include "app/history/history_model.h"
#include "recovery/journal_reader.h"
#include "surface/outline.h"
#include "tests/support/form_driver.h"
#include "tools/shape_constraints.h"

#include <QAccessible>
#include <QMenu>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using recovery::StepKind;
using testing::FormDriver;

using Pixels = std::vector<Colour>;

// Copies the pixels out, so a picture taken now is not altered by later drawing.
Pixels pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

// One shape tool and the rule Shift applies to it: constrain takes the start and the pointer and
// gives the corner that the clean shape ends at. The tool is a pointer to a member because each
// test builds its windows later.
struct ShapeCase {
    const char* what;
    QToolButton* TForm1::* tool;
    Point (*constrain)(Point, Point) noexcept;
    const char* historyName;
    bool mirrored;
};

// Lines are snapped and the other shapes are squared. The mirrored entries repeat a line and a
// filled shape with left-right mirroring on, where a preview has to be taken away in two places.
const ShapeCase kShapes[] = {
    {"ライン", &TForm1::line, snapLineEnd, "ライン", false},
    {"□枠", &TForm1::rects, squareCorner, "四角", false},
    {"■塗りつぶし", &TForm1::fillrects, squareCorner, "四角(塗りつぶし)", false},
    {"○枠", &TForm1::en, squareCorner, "円", false},
    {"●塗りつぶし", &TForm1::fillen, squareCorner, "円(塗りつぶし)", false},
    {"ライン, mirrored", &TForm1::line, snapLineEnd, "ライン", true},
    {"●塗りつぶし, mirrored", &TForm1::fillen, squareCorner, "円(塗りつぶし)", true},
};

// Pen dots the shapes are drawn over, so that a preview left behind or
// taken away twice shows.
void drawDots(FormDriver& d)
{
    d.selectTool(d.form->dot);
    for (const auto& [x, y] : {std::pair{5, 5}, {12, 6}, {9, 14}, {3, 20}, {28, 2}}) {
        d.press(FormDriver::pixel(x, y));
        d.release(FormDriver::pixel(x, y));
    }
}

// A window that drew the dots and then the shape from start to each of
// corners in turn, without Shift.
struct Reference {
    // Mirroring is set before the dots, in the order the tests use for their own windows, so both
    // start from the same picture, mirrored dots included. The constructor leaves the button down:
    // call movedTo as often as needed, then releasedAt to end the drag.
    Reference(const ShapeCase& shape, Point start)
    {
        d.form->MirrorH1->setChecked(shape.mirrored);
        drawDots(d);
        d.selectTool(d.form.get()->*shape.tool);
        d.press(FormDriver::pixel(start.x, start.y));
    }
    Pixels movedTo(Point corner)
    {
        d.moveTo(FormDriver::pixel(corner.x, corner.y));
        return pixelsOf(d.image());
    }
    Pixels releasedAt(Point corner)
    {
        d.release(FormDriver::pixel(corner.x, corner.y));
        return pixelsOf(d.image());
    }
    FormDriver d;
};

TEST(ShiftConstrains, ThePreviewFollowsShiftAtOnceAndTheReleaseLeavesTheCleanShape)
{
    const Point start{4, 3};
    const Point pointer{22, 10};
    for (const ShapeCase& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        // The expected picture comes from an ordinary drag to the corner that the rule gives, so
        // these tests check how Shift is handled and leave the rule's own arithmetic aside.
        const Point corner = shape.constrain(start, pointer);
        // If the pointer already lay on a clean corner, both previews would be equal and the
        // comparisons below would prove nothing.
        ASSERT_NE(corner, pointer) << "the drag is one Shift changes";
        // Two windows, because a reference must not pass through the other shape: the window under
        // test does, and has to end up with the same pixels.
        Reference free(shape, start);
        const Pixels freePreview = free.movedTo(pointer);
        Reference held(shape, start);
        const Pixels heldPreview = held.movedTo(corner);
        const Pixels heldFinal = held.releasedAt(corner);

        FormDriver d;
        d.form->MirrorH1->setChecked(shape.mirrored);
        drawDots(d);
        // Counted after the dots, so that the one step expected later can only be the shape.
        const std::size_t steps = d.form->history().size();
        d.selectTool(d.form.get()->*shape.tool);
        d.press(FormDriver::pixel(start.x, start.y));
        d.moveTo(FormDriver::pixel(pointer.x, pointer.y));
        EXPECT_EQ(pixelsOf(d.image()), freePreview);
        // The pointer stays where it is; the key alone must redraw the preview.
        QTest::keyPress(d.form->Image2, Qt::Key_Shift);
        EXPECT_EQ(pixelsOf(d.image()), heldPreview) << "Shift pressed mid-drag";
        QTest::keyRelease(d.form->Image2, Qt::Key_Shift);
        EXPECT_EQ(pixelsOf(d.image()), freePreview) << "Shift let go: no trace of the clean shape";
        QTest::keyPress(d.form->Image2, Qt::Key_Shift);
        // The second press comes with Shift already down, as a repeating key sends it.
        QTest::keyPress(d.form->Image2, Qt::Key_Shift, Qt::ShiftModifier, -1);
        EXPECT_EQ(pixelsOf(d.image()), heldPreview) << "a repeated Shift changes nothing";
        // Released at the pointer and not at the clean corner, so the window has to apply the rule
        // to the final point too.
        d.release(FormDriver::pixel(pointer.x, pointer.y));
        // Shift goes up only after the button, which makes the drag end with the key held.
        QTest::keyRelease(d.form->Image2, Qt::Key_Shift);
        EXPECT_EQ(pixelsOf(d.image()), heldFinal) << "released with Shift held";
        ASSERT_EQ(d.form->history().size(), steps + 1) << "one step";
        EXPECT_EQ(stepName(d.form->history().info(0)), QString::fromUtf8(shape.historyName));
        // Undo followed by Redo must bring back the released shape and not a preview from during
        // the drag.
        d.form->Undo1Click();
        d.form->Redo1Click();
        EXPECT_EQ(pixelsOf(d.image()), heldFinal);
    }
}

TEST(ShiftConstrains, ShiftHeldAtThePressHoldsTheWholeDragAndOnlyTheShapes)
{
    const Point start{20, 25};
    const std::vector<Point> drag{{14, 21}, {9, 18}, {3, 9}};
    for (const ShapeCase& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        // The reference visits the clean corner of each point in turn, while the window under test
        // is given the raw points.
        Reference held(shape, start);
        for (const Point p : drag)
            held.movedTo(shape.constrain(start, p));
        const Pixels heldFinal = held.releasedAt(shape.constrain(start, drag.back()));

        FormDriver d;
        d.form->MirrorH1->setChecked(shape.mirrored);
        drawDots(d);
        d.selectTool(d.form.get()->*shape.tool);
        // The press is sent directly because it has to carry the Shift modifier, unlike the plain
        // presses made through the driver.
        QTest::mousePress(d.form->Image2, Qt::LeftButton, Qt::ShiftModifier, FormDriver::pixel(start.x, start.y));
        // The driver is told by hand that the left button is down, since it did not make this
        // press itself; its moves are then part of a drag.
        d.held = Qt::LeftButton;
        for (const Point p : drag)
            d.moveTo(FormDriver::pixel(p.x, p.y));
        QTest::mouseRelease(
            d.form->Image2, Qt::LeftButton, Qt::ShiftModifier, FormDriver::pixel(drag.back().x, drag.back().y));
        // Put back by hand for the same reason, as the release did not go through the driver
        // either.
        d.held = Qt::NoButton;
        EXPECT_EQ(pixelsOf(d.image()), heldFinal);
    }

    // The pen draws as it goes and knows no clean form.
    FormDriver pen;
    FormDriver penHeld;
    // Two windows draw the same pen stroke and only one of them has Shift down, so any difference
    // would come from the key.
    for (FormDriver* d : {&pen, &penHeld}) {
        d->selectTool(d->form->dot);
        d->press(FormDriver::pixel(start.x, start.y));
        if (d == &penHeld)
            QTest::keyPress(d->form->Image2, Qt::Key_Shift);
        for (const Point p : drag)
            d->moveTo(FormDriver::pixel(p.x, p.y));
        d->release(FormDriver::pixel(drag.back().x, drag.back().y));
        if (d == &penHeld)
            QTest::keyRelease(d->form->Image2, Qt::Key_Shift);
    }
    EXPECT_EQ(pixelsOf(penHeld.image()), pixelsOf(pen.image()));
}

TEST(ShiftConstrains, KeyboardDrawingEndsTheCleanShapeWithShiftSpace)
{
    // The cursor goes to (4, 4), Space starts the line, the arrows take it
    // to (14, 10), and Shift+Space ends it snapped; Space alone does not.
    for (const bool withShift : {true, false}) {
        SCOPED_TRACE(withShift ? "Shift+Space" : "Space");
        FormDriver d;
        d.selectTool(d.form->line);
        d.form->Image2->setFocus();
        QWidget* view = d.form->Image2;
        QTest::keyClick(view, Qt::Key_Right); // shows the cursor at (0, 0)
        // With Shift an arrow moves four pixels, so this and the next key take the cursor from (0,
        // 0) to (4, 4).
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Space);
        // Shift goes down and up again in the middle of the line. The moves add 4 + 4 + 1 + 1 to x
        // and 6 to y, giving (14, 10); the Shift used for jumping must not leave the line snapped.
        QTest::keyPress(view, Qt::Key_Shift);
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyRelease(view, Qt::Key_Shift);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Right);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        if (withShift) {
            QTest::keyPress(view, Qt::Key_Shift);
            QTest::keyClick(view, Qt::Key_Space, Qt::ShiftModifier);
            QTest::keyRelease(view, Qt::Key_Shift);
        } else {
            QTest::keyClick(view, Qt::Key_Space);
        }
        // Both keys have to end the line: one still being drawn would show a preview that could
        // pass for the result.
        ASSERT_FALSE(d.form->state().drawing);
        // The case with Space alone is the control: it has to end at the raw point although Shift
        // was used on the way.
        const Point end = withShift ? snapLineEnd({4, 4}, {14, 10}) : Point{14, 10};
        // The same line drawn with the mouse and without Shift, so keyboard and mouse are held to
        // equal pixels.
        FormDriver reference;
        reference.selectTool(reference.form->line);
        reference.press(FormDriver::pixel(4, 4));
        reference.moveTo(FormDriver::pixel(end.x, end.y));
        reference.release(FormDriver::pixel(end.x, end.y));
        EXPECT_EQ(pixelsOf(d.image()), pixelsOf(reference.image()));
    }
}

// A picture to outline: two blobs, one at the image's edge.
void drawPicture(FormDriver& d)
{
    d.selectTool(d.form->fillrects);
    for (const auto& [from, to] : {std::pair{Point{6, 6}, Point{11, 9}}, {Point{0, 20}, Point{3, 24}}}) {
        d.press(FormDriver::pixel(from.x, from.y));
        d.moveTo(FormDriver::pixel(to.x, to.y));
        d.release(FormDriver::pixel(to.x, to.y));
    }
    // Leaves the pen chosen rather than the box tool the picture was drawn with.
    d.form->dotClick();
}

TEST(Outline, RingsWhatIsDrawnInThePenColourAsOneStep)
{
    // Declared outside the block below, so that the folder and the journal in it outlast the
    // window and can be read once it is gone.
    recovery::testing::TempFolder temp;
    recovery::JournalFolder folder = recovery::testing::openFolder(temp);
    Pixels before;
    Pixels after;
    {
        FormDriver d;
        ASSERT_TRUE(d.form->startJournal(&folder));
        drawPicture(d);
        before = pixelsOf(d.image());
        // Taken before the command, so that the outline is compared with the pen colour it was
        // started with.
        const Colour pen = d.image().pen.color;
        const std::size_t steps = d.form->history().size();
        d.form->Outline1->trigger();
        after = pixelsOf(d.image());
        EXPECT_EQ(after, outlined(before, kImageSize, pen, Neighbourhood::Four));
        // The first box covers (6, 6) to (11, 9). Pixel (5, 6) shares an edge with it and is
        // ringed; (5, 5) touches it only at a corner, and four neighbours do not count that.
        EXPECT_EQ(d.image().GetPixel(5, 6), pen) << "beside the box";
        EXPECT_EQ(d.image().GetPixel(5, 5), clOlive) << "only across an edge";
        // The second box lies against the left edge of the image and covers columns 0 to 3, so its
        // ring there is in column 4.
        EXPECT_EQ(d.image().GetPixel(4, 22), pen);
        ASSERT_EQ(d.form->history().size(), steps + 1);
        EXPECT_EQ(d.form->history().info(0).kind, StepKind::Outline);
        EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("縁取り"));
        d.form->Undo1Click();
        EXPECT_EQ(pixelsOf(d.image()), before);
        d.form->Redo1Click();
        EXPECT_EQ(pixelsOf(d.image()), after);
        d.form->hide();
    }
    // Searched only after the window has been destroyed; the journal it leaves behind must be the
    // only one in the folder.
    const std::vector<recovery::JournalSummary> left = recovery::findAbandoned(folder);
    ASSERT_EQ(left.size(), 1u);
    const std::optional<recovery::History> journal = recovery::loadJournal(folder, left[0].name);
    ASSERT_TRUE(journal);
    // Guards the three reads below. Steps are numbered from the newest, so Redo is 0, Undo is 1
    // and the outline is 2.
    ASSERT_GE(journal->size(), 3u);
    EXPECT_EQ(journal->info(2).kind, StepKind::Outline);
    EXPECT_EQ(journal->info(1).kind, StepKind::Undo);
    EXPECT_EQ(journal->info(0).kind, StepKind::Redo);
}

TEST(Outline, KeepsToTheSelectionWhereThereIsOne)
{
    FormDriver d;
    drawPicture(d);
    const Pixels before = pixelsOf(d.image());
    d.selectTool(d.form->rectsel);
    // The selection cuts through the first box, taking in its left side and leaving out its right,
    // so both outcomes can be seen on one shape.
    d.press(FormDriver::pixel(4, 4));
    d.moveTo(FormDriver::pixel(8, 12));
    d.release(FormDriver::pixel(8, 12));
    const Selection selection = d.form->document().selection();
    ASSERT_FALSE(selection.empty());
    // A flat mask in the order of the pixels: entry 229 stands for x = 229 % 32 = 5 and y = 229 /
    // 32 = 7.
    std::array<bool, static_cast<std::size_t>(kImageSize * kImageSize)> allowed{};
    for (int i = 0; i < kImageSize * kImageSize; ++i)
        allowed[static_cast<std::size_t>(i)] = selection.contains({i % kImageSize, i / kImageSize});

    d.form->Outline1->trigger();
    EXPECT_EQ(pixelsOf(d.image()), outlined(before, kImageSize, d.image().pen.color, Neighbourhood::Four, allowed));
    // Both pixels share an edge with the box, at x = 12 beyond its right side and at x = 5 beyond
    // its left; only the second lies inside the selection.
    EXPECT_EQ(d.image().GetPixel(12, 7), clOlive) << "beside the box, outside the selection";
    EXPECT_EQ(d.image().GetPixel(5, 7), d.image().pen.color);
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("縁取り"));
    d.form->Undo1Click();
    EXPECT_EQ(pixelsOf(d.image()), before);
}

TEST(Outline, NothingToOutlineIsNoStep)
{
    const struct {
        const char* what;
        bool fillAll;
    } cases[] = {{"every pixel olive", false}, {"no pixel olive", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FormDriver d;
        if (c.fillAll) {
            // A new image has a single colour, so one fill reaches every pixel and leaves no olive
            // for an outline to go on.
            d.selectTool(d.form->flood);
            d.press(FormDriver::pixel(3, 3));
            d.release(FormDriver::pixel(3, 3));
        }
        const Pixels before = pixelsOf(d.image());
        const std::size_t steps = d.form->history().size();
        // Equal pixels would not show a checkpoint taken for nothing, but the count of writes
        // does. Such a write would also make Redo forget the image it keeps.
        const std::uint64_t checkpointWrites = d.form->surfaces().buck_bmp.writeCount();
        d.form->Outline1->trigger();
        EXPECT_EQ(pixelsOf(d.image()), before);
        EXPECT_EQ(d.form->history().size(), steps);
        EXPECT_EQ(d.form->surfaces().buck_bmp.writeCount(), checkpointWrites) << "no checkpoint taken";
    }
}

// The top-left corner of the image as a picture: '#' black, '.' olive.
std::vector<std::string> corner(const Surface& image, int size)
{
    // Any other colour becomes '?', so a wrong colour fails the comparison and shows its place in
    // the printed rows.
    std::vector<std::string> rows;
    for (int y = 0; y < size; ++y) {
        std::string row;
        for (int x = 0; x < size; ++x)
            row += image.GetPixel(x, y) == clBlack ? '#' : image.GetPixel(x, y) == clOlive ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

// The path must hold at least one point. Its first point is pressed and then moved to again, and
// its last is moved to before the release there, so repeated points are part of each stroke.
void dragPen(FormDriver& d, const std::vector<Point>& path)
{
    d.selectTool(d.form->dot);
    d.press(FormDriver::pixel(path.front().x, path.front().y));
    for (const Point p : path)
        d.moveTo(FormDriver::pixel(p.x, p.y));
    d.release(FormDriver::pixel(path.back().x, path.back().y));
}

// A staircase in which each point shares an edge with the one before. A pixel-perfect stroke drops
// (2, 1) and (3, 2); after that (2, 2) to (3, 3) is a diagonal step, so (3, 3) is no corner and
// stays.
const std::vector<Point> kStairs{{1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}};

TEST(PixelPerfectPen, LeavesNoLShapedCornerAndAsTheDragGoes)
{
    FormDriver d;
    d.form->PixelPerfect1->trigger();
    d.selectTool(d.form->dot);
    d.press(FormDriver::pixel(1, 1));
    d.moveTo(FormDriver::pixel(2, 1));
    // Only this third point makes (2, 1) a corner, and the pixel already painted there has to be
    // taken away again.
    d.moveTo(FormDriver::pixel(2, 2));
    EXPECT_EQ(corner(d.image(), 5), (std::vector<std::string>{".....", ".#...", "..#..", ".....", "....."}))
        << "the drag shows the corner gone at once";
    // The first three points have been sent above, so the drag goes on from the fourth, (3, 2).
    for (const Point p : std::vector<Point>(kStairs.begin() + 3, kStairs.end()))
        d.moveTo(FormDriver::pixel(p.x, p.y));
    d.release(FormDriver::pixel(4, 3));
    EXPECT_EQ(corner(d.image(), 5), (std::vector<std::string>{".....", ".#...", "..#..", "...##", "....."}));
    // The entry that a new window starts with and the stroke: taking corners away must not add
    // steps.
    ASSERT_EQ(d.form->history().size(), 2u) << "one step";
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("ペン"));
    d.form->Undo1Click();
    // An image wholly olive shows that Undo takes the stroke away together with the corners
    // restored during it.
    EXPECT_EQ(pixelsOf(d.image()), Pixels(kImageSize * kImageSize, clOlive));

    // A click paints its pixel; turned off, the pen draws every pixel again.
    d.press(FormDriver::pixel(1, 4));
    d.release(FormDriver::pixel(1, 4));
    EXPECT_EQ(d.image().GetPixel(1, 4), clBlack);
    d.form->PixelPerfect1->trigger();
    dragPen(d, kStairs);
    // All six points are painted this time, and the mark in the bottom row is the click at (1, 4)
    // from before.
    EXPECT_EQ(corner(d.image(), 5), (std::vector<std::string>{".....", ".##..", "..##.", "...##", ".#..."}));
}

TEST(PixelPerfectPen, ACornerGetsBackItsOwnColourAndSoDoItsMirrorImages)
{
    FormDriver d;
    // A dot drawn before the stroke, under its first corner.
    d.selectTool(d.form->dot);
    d.press(FormDriver::pixel(2, 1));
    d.release(FormDriver::pixel(2, 1));
    // Mirroring starts after the dot, so (2, 1) is black while its mirror image is still olive:
    // the two need different colours back from the same corner.
    d.form->MirrorH1->trigger();
    d.form->PixelPerfect1->trigger();
    dragPen(d, kStairs);
    // The corner at (2, 1) goes back to the black of the dot and the one at (3, 2) to olive, so
    // each regains what lay beneath it.
    EXPECT_EQ(corner(d.image(), 5), (std::vector<std::string>{".....", ".##..", "..#..", "...##", "....."}));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Column x mirrors to 31 - x, so the image of (2, 1) is (29, 1), the one place where
            // the two sides may differ.
            const Colour mirrored = d.image().GetPixel(kImageSize - 1 - x, y);
            // The dot before the stroke was not mirrored: its image is olive
            // again, as it was.
            EXPECT_EQ(mirrored, x == 2 && y == 1 ? clOlive : d.image().GetPixel(x, y)) << x << "," << y;
        }
    }
}

TEST(PixelPerfectPen, ItsItemReadsAsACheckBox)
{
    FormDriver d;
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(d.form->E1);
    ASSERT_NE(edit, nullptr);
    // The child is found by the action's position in the menu, which relies on children and
    // actions having the same order.
    QAccessibleInterface* item = edit->child(static_cast<int>(d.form->E1->actions().indexOf(d.form->PixelPerfect1)));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->object(), d.form->PixelPerfect1);
    EXPECT_EQ(item->role(), QAccessible::CheckBox);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("ﾋﾟｸｾﾙﾊﾟｰﾌｪｸﾄ(F)"));
    EXPECT_FALSE(item->state().checked);
    QAccessibleActionInterface* action = item->actionInterface();
    ASSERT_NE(action, nullptr);
    // Switched through the interface and then read from both sides: the action must be checked,
    // and the interface fetched earlier must say so.
    action->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(d.form->PixelPerfect1->isChecked());
    EXPECT_TRUE(item->state().checked);
}

} // namespace
} // namespace tesmora
