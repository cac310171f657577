// The whole-image commands, mirror drawing and replacing a colour, in the
// window: each is one step, kept and named as such, and the mirror axes are
// shown on the magnified view alone.
#include "../recovery/recovery_test_support.h"
#include "app/history/history_model.h"
#include "recovery/journal_reader.h"
#include "surface/transforms.h"
#include "tests/support/form_driver.h"

#include <QAccessible>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include <vector>

namespace tesmora {
namespace {

using recovery::StepKind;
using testing::FormDriver;

using Pixels = std::vector<Colour>;

// Returns a copy, so a snapshot taken before a command keeps its values while the surface changes
// underneath.
Pixels pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

// Press and release on one pixel make a whole stroke, so each call adds one step to the history.
// Tests that count steps rely on that.
void click(FormDriver& d, int x, int y)
{
    d.press(FormDriver::pixel(x, y));
    d.release(FormDriver::pixel(x, y));
}

// Black pen dots no flip, turn or shift leaves in place.
void drawAsymmetric(FormDriver& d)
{
    // Only the first element spells out std::pair. The list takes its element type from it, as a
    // bare {2, 4} gives nothing to deduce from. Changing the number of dots also changes the
    // counts of 5 strokes and 6 steps expected further down.
    for (const auto& [x, y] : {std::pair{2, 3}, {2, 4}, {3, 4}, {30, 0}, {9, 27}})
        click(d, x, y);
}

// The history numbers its steps from the newest, which is 0, so the walk runs from the highest
// index down to give the order in which they happened.
std::vector<StepKind> kindsOldestFirst(const recovery::History& history)
{
    std::vector<StepKind> kinds;
    // The test comes before the decrement, so the unsigned index visits size - 1 down to 0 and an
    // empty history gives an empty list. A condition of i >= 0 would never turn false.
    for (std::size_t i = history.size(); i-- > 0;)
        kinds.push_back(history.info(i).kind);
    return kinds;
}

// The action is a pointer to member because the table is built once while every test makes its own
// form. The name is UTF-8 and serves both as the expected step name and as the trace label when a
// check fails.
struct Command {
    QAction* TForm1::* action;
    Transform transform;
    StepKind kind;
    const char* name;
};

// In the first test each command works on the result of the one before, so the order matters for
// what each one sees. The dot at (2, 3) goes to (29, 3), (29, 28), (3, 29), (29, 28) and back to
// (2, 3), then the shifts up and down and left and right cancel out.
const Command kCommands[] = {
    {&TForm1::FlipH1, Transform::FlipLeftRight, StepKind::FlipLeftRight, "左右反転"},
    {&TForm1::FlipV1, Transform::FlipTopBottom, StepKind::FlipTopBottom, "上下反転"},
    {&TForm1::RotateRight1, Transform::RotateRight, StepKind::RotateRight, "右へ90度回転"},
    {&TForm1::RotateLeft1, Transform::RotateLeft, StepKind::RotateLeft, "左へ90度回転"},
    {&TForm1::Rotate1801, Transform::Rotate180, StepKind::Rotate180, "180度回転"},
    {&TForm1::ShiftUp1, Transform::ShiftUp, StepKind::ShiftUp, "上へずらす"},
    {&TForm1::ShiftDown1, Transform::ShiftDown, StepKind::ShiftDown, "下へずらす"},
    {&TForm1::ShiftLeft1, Transform::ShiftLeft, StepKind::ShiftLeft, "左へずらす"},
    {&TForm1::ShiftRight1, Transform::ShiftRight, StepKind::ShiftRight, "右へずらす"},
};

TEST(ShapeCommands, EachIsOneStepUndoneRedoneJournalledAndNamed)
{
    // The temporary folder and the journal folder are declared outside the inner block because the
    // form is given the folder's address and the journal is read after the form is gone.
    recovery::testing::TempFolder temp;
    recovery::JournalFolder folder = recovery::testing::openFolder(temp);
    // A new form starts with one step for the blank image, and the journal holds it too.
    std::vector<StepKind> expected{StepKind::New};
    {
        FormDriver d;
        ASSERT_TRUE(d.form->startJournal(&folder));
        drawAsymmetric(d);
        expected.insert(expected.end(), 5, StepKind::Stroke);
        for (const Command& c : kCommands) {
            SCOPED_TRACE(c.name);
            const Pixels before = pixelsOf(d.image());
            // Read afresh on every pass, so whatever the previous pass's Undo and Redo did to the
            // history does not upset the count.
            const std::size_t steps = d.form->history().size();

            (d.form.get()->*c.action)->trigger();

            const Pixels after = pixelsOf(d.image());
            // The expected pixels come from running the transform on the plain copy, so this
            // checks that the action is wired to the right transform, not the transform's own
            // arithmetic.
            EXPECT_EQ(after, transformed(before, kImageSize, c.transform));
            EXPECT_TRUE(d.form->document().modified());
            ASSERT_EQ(d.form->history().size(), steps + 1) << "one step";
            EXPECT_EQ(d.form->history().info(0).kind, c.kind);
            EXPECT_EQ(stepName(d.form->history().info(0)), QString::fromUtf8(c.name));
            d.form->Undo1Click();
            EXPECT_EQ(pixelsOf(d.image()), before) << "Undo goes back to just before the command";
            // Redo leaves the command's result in place, and the next command in the table starts
            // from there.
            d.form->Redo1Click();
            EXPECT_EQ(pixelsOf(d.image()), after);
            // The journal records Undo and Redo as steps of their own. With nine commands that
            // makes 1 + 5 + 9 * 3 = 33 steps in all.
            expected.insert(expected.end(), {c.kind, StepKind::Undo, StepKind::Redo});
        }
        d.form->hide();
    }
    // The run ended without closing: its journal holds every step.
    const std::vector<recovery::JournalSummary> left = recovery::findAbandoned(folder);
    // Must stop the test on failure, as left[0] is read next.
    ASSERT_EQ(left.size(), 1u);
    const std::optional<recovery::History> journal = recovery::loadJournal(folder, left[0].name);
    ASSERT_TRUE(journal);
    EXPECT_EQ(kindsOldestFirst(*journal), expected);
}

TEST(ShapeCommands, ACommandThatMovesNoPixelChangesNothingAtAll)
{
    FormDriver d; // a blank image: every command leaves it as it is
    const Pixels blank = pixelsOf(d.image());
    // Counting writes catches a checkpoint that stores the same pixels again, which comparing
    // pixels could not show.
    const std::uint64_t checkpointWrites = d.form->surfaces().buck_bmp.writeCount();
    for (const Command& c : kCommands)
        (d.form.get()->*c.action)->trigger();
    EXPECT_EQ(pixelsOf(d.image()), blank);
    EXPECT_FALSE(d.form->document().modified());
    EXPECT_EQ(d.form->history().size(), 1u) << "the blank image is the only step";
    EXPECT_EQ(d.form->surfaces().buck_bmp.writeCount(), checkpointWrites) << "no checkpoint taken";
    // The title is still the bare base title, with nothing added to it for a change.
    EXPECT_EQ(d.form->windowTitle(), QString::fromStdString(d.form->base_title()));
}

TEST(ShapeCommands, ShiftKeysRepeatAndWrapRoundWithoutMovingTheKeyboardCursor)
{
    FormDriver d;
    drawAsymmetric(d);
    const Pixels drawn = pixelsOf(d.image());
    d.form->Image2->setFocus();
    QTest::keyClick(d.form->Image2, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pixelsOf(d.image()), transformed(drawn, kImageSize, Transform::ShiftRight));
    QTest::keyClick(d.form->Image2, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pixelsOf(d.image()), drawn);
    for (int i = 0; i < kImageSize; ++i)
        QTest::keyClick(d.form->Image2, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    // The dot at (30, 0) wraps to row 31 on the first press and is back in row 0 on the last, so a
    // shift that dropped the edge row would fail here.
    EXPECT_EQ(pixelsOf(d.image()), drawn) << "32 shifts one way give the image back";
    QTest::keyClick(d.form->Image2, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pixelsOf(d.image()), transformed(drawn, kImageSize, Transform::ShiftDown));
    // A plain arrow key brings up the keyboard cursor, so this shows that the arrows with Ctrl and
    // Shift were not also taken as cursor moves.
    EXPECT_FALSE(d.form->Image2->keyCursor());
}

TEST(ShapeCommands, WaitWhileAStrokeIsUnderWay)
{
    FormDriver d;
    drawAsymmetric(d);
    const Pixels drawn = pixelsOf(d.image());
    d.selectTool(d.form->rects);
    d.press(FormDriver::pixel(2, 2));
    d.moveTo(FormDriver::pixel(9, 5));
    // Taken in the middle of the stroke, so it includes the rectangle's preview. The checks before
    // the release compare with this and not with the drawn image.
    const Pixels withPreview = pixelsOf(d.image());
    EXPECT_FALSE(d.form->Transform1->menuAction()->isEnabled());
    EXPECT_FALSE(d.form->Mirror1->menuAction()->isEnabled());
    // The shift keys do nothing until the release.
    QTest::keyClick(d.form->Image2, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    // Triggers the action directly, not through its menu, so a greyed menu title alone would not
    // be enough to pass.
    d.form->FlipH1->trigger();
    EXPECT_EQ(pixelsOf(d.image()), withPreview);
    d.release(FormDriver::pixel(9, 5));
    EXPECT_TRUE(d.form->Transform1->menuAction()->isEnabled());
    EXPECT_TRUE(d.form->Mirror1->menuAction()->isEnabled());
    // The stroke also survived the refused commands: the release still completes it.
    EXPECT_NE(pixelsOf(d.image()), drawn) << "the rectangle is drawn";
}

// The colour the magnified view shows on screen at a view pixel.
QRgb onScreen(QWidget* view, int x, int y) { return view->grab().toImage().pixel(x, y); }

// Accepts either dash colour, because which of the two falls on a given pixel depends on where the
// dashes start.
bool isAxisColour(QRgb c) { return c == qRgb(255, 0, 255) || c == qRgb(255, 255, 255); }

TEST(MirrorDrawing, AStrokeAndItsMirrorAreOneStepUnderTheToolsName)
{
    FormDriver d;
    d.form->MirrorH1->trigger();
    d.selectTool(d.form->line);
    d.press(FormDriver::pixel(2, 5));
    d.moveTo(FormDriver::pixel(12, 5));
    d.moveTo(FormDriver::pixel(20, 5));
    d.release(FormDriver::pixel(20, 5));

    // The line leaves out its end: columns 2 to 19, and 12 to 29 mirrored.
    for (int x = 0; x < kImageSize; ++x)
        EXPECT_EQ(d.image().GetPixel(x, 5), x >= 2 && x <= 29 ? clBlack : clOlive) << x;
    // The blank image and the line. A mirrored half kept as a step of its own would make three.
    ASSERT_EQ(d.form->history().size(), 2u);
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("ライン"));
    d.form->Undo1Click();
    EXPECT_EQ(pixelsOf(d.image()), Pixels(kImageSize * kImageSize, clOlive)) << "Undo takes back both";

    // These are toggles: the second trigger of MirrorH1 switches it off, leaving only the
    // top-bottom mirror on.
    d.form->MirrorH1->trigger();
    d.form->MirrorV1->trigger();
    d.selectTool(d.form->dot);
    click(d, 1, 2);
    EXPECT_EQ(d.image().GetPixel(1, 2), clBlack);
    // A mirrored coordinate is 31 minus the original, so row 2 lands on row 29. The left-right
    // mirror would have put column 1 on column 30.
    EXPECT_EQ(d.image().GetPixel(1, 29), clBlack);
    EXPECT_EQ(d.image().GetPixel(30, 2), clOlive) << "the left-right mirror is off";
}

TEST(MirrorDrawing, TheAxesShowOnTheMagnifiedViewAlone)
{
    FormDriver d;
    drawAsymmetric(d);
    const Pixels image = pixelsOf(d.image());
    const Pixels magnified = pixelsOf(d.form->surfaces().Image2);
    const QImage actualSize = d.form->Image1->grab().toImage();
    ImageView* view = d.form->Image2;
    // The middle of the view lies on a black grid line, which the axis covers when it is on. Black
    // here is therefore the baseline for telling axis from no axis.
    EXPECT_EQ(onScreen(view, kViewSize / 2, 41), qRgb(0, 0, 0)) << "the grid line, before";

    d.form->MirrorH1->trigger();
    EXPECT_EQ(view->mirrorAxes(), (Mirror{true, false}));
    // Rows from top to bottom, to show that the axis runs along the view and not just near one
    // end.
    for (const int y : {1, 100, 200, 255})
        EXPECT_TRUE(isAxisColour(onScreen(view, kViewSize / 2, y))) << y;
    EXPECT_EQ(onScreen(view, 41, kViewSize / 2), qRgb(0, 0, 0)) << "the other axis is off";
    d.form->MirrorV1->trigger();
    EXPECT_TRUE(isAxisColour(onScreen(view, 41, kViewSize / 2)));
    // The dashes are both colours, so they are never one pixel's colour.
    QList<QRgb> along;
    // Twelve pixels in a row are enough to meet both dash colours.
    for (int y = 0; y < 12; ++y)
        along.append(onScreen(view, kViewSize / 2, y));
    EXPECT_TRUE(along.contains(qRgb(255, 0, 255)) && along.contains(qRgb(255, 255, 255)));

    // Nothing of them reaches the image, its surfaces, the actual-size view
    // or the clipboard's copy, which is made from the image.
    EXPECT_EQ(pixelsOf(d.image()), image);
    // The axes are painted over the view on screen, so the surface behind it keeps the pixels it
    // had before.
    EXPECT_EQ(pixelsOf(d.form->surfaces().Image2), magnified);
    EXPECT_EQ(d.form->Image1->grab().toImage(), actualSize);
    // The blank image and the five dots.
    EXPECT_EQ(d.form->history().size(), 6u) << "switching mirror drawing is no step";

    d.form->MirrorH1->trigger();
    d.form->MirrorV1->trigger();
    EXPECT_EQ(onScreen(view, kViewSize / 2, 41), qRgb(0, 0, 0)) << "the grid line, after";
}

TEST(MirrorDrawing, CheckItemsSayWhetherTheyAreOn)
{
    FormDriver d;
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(d.form->Mirror1);
    ASSERT_TRUE(menu);
    // Children 0 and 1 are read below, so the test stops here if the menu has another number of
    // items.
    ASSERT_EQ(menu->childCount(), 2);
    const QAccessibleInterface* leftRight = menu->child(0);
    // The caption as shown, its accelerator in brackets.
    EXPECT_EQ(leftRight->text(QAccessible::Name), QStringLiteral("左右対称(H)"));
    EXPECT_TRUE(leftRight->state().checkable);
    EXPECT_FALSE(leftRight->state().checked);
    d.form->MirrorH1->trigger();
    EXPECT_TRUE(menu->child(0)->state().checked);
    EXPECT_EQ(menu->child(1)->text(QAccessible::Name), QStringLiteral("上下対称(V)"));
    // The two items are independent: checking one leaves the other alone.
    EXPECT_FALSE(menu->child(1)->state().checked);
}

TEST(ReplaceColour, ShiftClickWithTheFloodFillReplacesTheColourEverywhereAsOneStep)
{
    FormDriver d;
    drawAsymmetric(d); // black dots apart from one another on olive
    d.selectTool(d.form->flood);
    const Pixels drawn = pixelsOf(d.image());
    const std::size_t steps = d.form->history().size();

    // The pen is black: a black dot replaced by black is no step.
    QTest::mouseClick(d.form->Image2, Qt::LeftButton, Qt::ShiftModifier, FormDriver::pixel(2, 3));
    EXPECT_EQ(pixelsOf(d.image()), drawn);
    EXPECT_EQ(d.form->history().size(), steps);
    // The right button fills nothing, with Shift too.
    QTest::mouseClick(d.form->Image2, Qt::RightButton, Qt::ShiftModifier, FormDriver::pixel(5, 5));
    EXPECT_EQ(pixelsOf(d.image()), drawn);
    EXPECT_EQ(d.form->history().size(), steps);

    // Olive, cut into pieces by nothing here but the corner dot, all goes.
    QTest::mouseClick(d.form->Image2, Qt::LeftButton, Qt::ShiftModifier, FormDriver::pixel(31, 31));
    // The dots were black already, so turning all the olive black leaves one solid colour.
    EXPECT_EQ(pixelsOf(d.image()), Pixels(kImageSize * kImageSize, clBlack));
    ASSERT_EQ(d.form->history().size(), steps + 1);
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("色の置き換え"));
    // Brings the olive back, so that the keyboard part has something to replace.
    d.form->Undo1Click();
    EXPECT_EQ(pixelsOf(d.image()), drawn);

    // From the keyboard: Shift+Return on the view; Shift+Space stays the
    // right button, which fills nothing.
    d.form->Image2->setFocus();
    QTest::keyClick(d.form->Image2, Qt::Key_Right); // shows the cursor at (0, 0)
    QTest::keyClick(d.form->Image2, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(pixelsOf(d.image()), drawn);
    // The cursor is on (0, 0), which is olive, so the result is the same as that of the click at
    // (31, 31).
    QTest::keyClick(d.form->Image2, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(pixelsOf(d.image()), Pixels(kImageSize * kImageSize, clBlack));
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("色の置き換え"));
}

TEST(ReplaceColour, ReachesEveryUnconnectedAreaAndLeavesTheRest)
{
    FormDriver d;
    // Two black areas walled apart by a red column, and a lone black dot.
    click(d, 20, 20);
    d.selectTool(d.form->line);
    d.press(FormDriver::pixel(0, 10));
    d.release(FormDriver::pixel(10, 10));
    // The colour is queued before the click, because the click opens the colour choice that takes
    // it.
    d.dialogs.colours.push_back(rgb(255, 0, 0));
    d.form->pencolorClick();
    d.press(FormDriver::pixel(15, 0));
    d.release(FormDriver::pixel(15, 31));
    d.dialogs.colours.push_back(rgb(0, 0, 255));
    d.form->pencolorClick();
    d.selectTool(d.form->flood);
    // Worked out from the finished drawing: black becomes the new pen colour blue, while red and
    // olive stay as they are.
    Pixels expected = pixelsOf(d.image());
    std::ranges::replace(expected, clBlack, rgb(0, 0, 255));

    // The click lands on the dot right of the red column, yet the black line to the left of it
    // must change too.
    QTest::mouseClick(d.form->Image2, Qt::LeftButton, Qt::ShiftModifier, FormDriver::pixel(20, 20));

    EXPECT_EQ(pixelsOf(d.image()), expected);
    // The expected pixels were copied from the image itself, so they would match even if the
    // column had never come out red. This checks the red by value.
    EXPECT_EQ(d.image().GetPixel(15, 4), rgb(255, 0, 0));
}

} // namespace
} // namespace tesmora
