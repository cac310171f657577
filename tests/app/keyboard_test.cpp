/*
 * Drives one window with keys and a second with the mouse, then compares their surfaces pixel by
 * pixel, so that the mouse path is the measure of the keyboard one. KeyDriver sends keys to the
 * form's focus widget and reads the view's cursor back. strokeWithKeys has to run before
 * strokeWithMouse, since the cells it returns are the moves the mouse repeats. The later tests
 * leave that comparison and check the cursor's limits and painting, the tool keys, the Tab order
 * and Space on single controls.
 */
#include "core/qt/qt_colour.h"
#include "tests/support/form_driver.h"
#include "tools/tool_table.h"

#include <QScreen>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using testing::FormDriver;

// Drives the window with keys alone: the tool keys, the arrows and Space.
class KeyDriver {
public:
    // The view needs the focus before the first arrow, since keys go to whichever widget has it.
    // Only a reference is kept, so the FormDriver must outlive this object.
    explicit KeyDriver(FormDriver& d) : m_d(d) { d.form->Image2->setFocus(); }

    // The key goes to the window's focus widget, as a person's key would;
    // the window is made the active one first, for its shortcuts.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Asked at each key, because a test with two windows open may have left the other one
        // active. The wait's result is dropped, so a timeout is not reported here.
        if (!m_d.form->isActiveWindow()) {
            m_d.form->activateWindow();
            (void)QTest::qWaitForWindowActive(m_d.form.get());
        }
        QTest::keyClick(m_d.form->focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // The digit is the tool's number plus one: dot, number 0, is on 1 and flood, number 6, on 7. A
    // tool added in the middle of the enum shifts the keys sent for those after it.
    void chooseTool(Tool tool) { key(Qt::Key_1 + static_cast<int>(tool)); }

    // Arrows to the cell, one pixel a key, x first; returns the cells passed.
    std::vector<QPoint> arrowTo(QPoint cell)
    {
        ImageView* view = m_d.form->Image2;
        // The loops below dereference the cursor, so it has to exist before they start.
        if (!view->keyCursor())
            key(Qt::Key_Left); // the first arrow shows the cursor where it was
        // The starting cell is left out and the target comes last: from (3,4) to (10,12) gives 7 +
        // 8 = 15 cells, (4,4) first. The list is empty when the cursor is already there.
        std::vector<QPoint> passed;
        // The guard turns a cursor that ignores the keys into a failed test instead of an endless
        // loop; the longest way across, 31 steps, stays below it.
        for (int guard = 0; view->keyCursor()->x() != cell.x() && guard < kImageSize; ++guard) {
            key(view->keyCursor()->x() < cell.x() ? Qt::Key_Right : Qt::Key_Left);
            passed.push_back(*view->keyCursor());
        }
        for (int guard = 0; view->keyCursor()->y() != cell.y() && guard < kImageSize; ++guard) {
            key(view->keyCursor()->y() < cell.y() ? Qt::Key_Down : Qt::Key_Up);
            passed.push_back(*view->keyCursor());
        }
        return passed;
    }

private:
    FormDriver& m_d;
};

// One press, drag and release. The tools that act on the press alone do not read the end cell, so
// their cases repeat the start there. A right button becomes Shift with Space on the keyboard
// side.
struct Stroke {
    Tool tool;
    QPoint from;
    QPoint to;
    Qt::MouseButton button = Qt::LeftButton;
};

// The array follows the numbers of the Tool enum, which index it unchecked; a tool without an
// entry here would read past the end.
QToolButton* toolButton(TForm1& f, Tool tool)
{
    QToolButton* buttons[] = {f.dot, f.line, f.rects, f.fillrects, f.en, f.fillen, f.flood, f.spoite};
    return buttons[static_cast<int>(tool)];
}

// True for the five tools where one Space starts the stroke and a second ends it. The pen, the
// fill and the picker are done with a single Space, and both stroke functions branch on this.
bool keepsPressed(Tool tool) { return tool != Tool::dot && tool != Tool::flood && tool != Tool::spoite; }

// The stroke made with keys; returns the cells the cursor passed while the
// stroke was under way, for the mouse to pass the same.
std::vector<QPoint> strokeWithKeys(KeyDriver& k, const Stroke& s)
{
    k.chooseTool(s.tool);
    k.arrowTo(s.from);
    const Qt::KeyboardModifiers shift = s.button == Qt::RightButton ? Qt::ShiftModifier : Qt::NoModifier;
    k.key(Qt::Key_Space, shift);
    if (!keepsPressed(s.tool))
        return {};
    std::vector<QPoint> passed = k.arrowTo(s.to);
    k.key(Qt::Key_Space);
    return passed;
}

// Repeats on a second window what strokeWithKeys did on the first. The cells passed matter because
// a shape's preview changes as it is dragged, and a leftover of one would show in the final
// pixels.
void strokeWithMouse(FormDriver& d, const Stroke& s, const std::vector<QPoint>& passed)
{
    d.selectTool(toolButton(*d.form, s.tool));
    d.press(FormDriver::pixel(s.from.x(), s.from.y()), s.button);
    for (const QPoint& cell : passed)
        d.moveTo(FormDriver::pixel(cell.x(), cell.y()));
    const QPoint end = keepsPressed(s.tool) ? s.to : s.from;
    d.release(FormDriver::pixel(end.x(), end.y()), s.button);
}

// Stops at the first pixel that differs, so one mistake gives one message and not thousands. The
// ASSERT leaves this function alone, hence the ASSERT_NO_FATAL_FAILURE around the calls.
void expectSamePixels(const Surface& a, const Surface& b, const char* what)
{
    ASSERT_EQ(a.width(), b.width());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << what << " pixel " << x << "," << y;
}

struct DrawingCase {
    const char* name;
    std::vector<Stroke> strokes;
};

TEST(Keyboard, DrawsWhatTheMouseDraws)
{
    // The strokes of a case run in order on the same pair of windows. In the picker case the dot
    // puts the pen colour on (9,9), the right-button picker takes it from there into the brush,
    // and the filled rectangle then uses that brush. The one-cell rectangle tries an empty path,
    // with press and release both on (7,7).
    const DrawingCase cases[] = {
        {"pen pixel", {{Tool::dot, {5, 6}, {5, 6}}}},
        {"rectangle", {{Tool::rects, {3, 4}, {10, 12}}}},
        {"rectangle drawn backwards", {{Tool::rects, {20, 20}, {2, 9}}}},
        {"line", {{Tool::line, {1, 30}, {29, 2}}}},
        {"filled ellipse", {{Tool::fillen, {4, 4}, {17, 11}}}},
        {"ellipse", {{Tool::en, {6, 2}, {14, 25}}}},
        {"shape clicked in one place", {{Tool::fillrects, {7, 7}, {7, 7}}}},
        {"flood fill inside a rectangle", {{Tool::rects, {2, 2}, {12, 12}}, {Tool::flood, {5, 5}, {5, 5}}}},
        {"picker to the brush, then a filled rectangle",
            {{Tool::dot, {9, 9}, {9, 9}}, {Tool::spoite, {9, 9}, {9, 9}, Qt::RightButton},
                {Tool::fillrects, {8, 8}, {15, 14}}}},
    };
    for (const DrawingCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormDriver byKeys;
        FormDriver byMouse;
        KeyDriver k(byKeys);
        for (const Stroke& s : c.strokes) {
            const std::vector<QPoint> passed = strokeWithKeys(k, s);
            strokeWithMouse(byMouse, s, passed);
        }
        ASSERT_FALSE(byKeys.form->state().drawing);
        ASSERT_NO_FATAL_FAILURE(
            expectSamePixels(byKeys.form->surfaces().Image1, byMouse.form->surfaces().Image1, "image"));
        ASSERT_NO_FATAL_FAILURE(
            expectSamePixels(byKeys.form->surfaces().Image2, byMouse.form->surfaces().Image2, "view"));
        EXPECT_EQ(byKeys.form->brushcolor->color(), byMouse.form->brushcolor->color());
        EXPECT_EQ(byKeys.form->surfaces().Image1.brush.color, byMouse.form->surfaces().Image1.brush.color);
    }
}

// Escape ends a shape as a release where the cursor is; no preview stays.
TEST(Keyboard, EscapeEndsAShapeAsAReleaseThere)
{
    for (const Tool tool : {Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen}) {
        SCOPED_TRACE(std::string(toolName(tool)));
        FormDriver byKeys;
        FormDriver byMouse;
        KeyDriver k(byKeys);
        k.chooseTool(tool);
        k.arrowTo({3, 5});
        k.key(Qt::Key_Space);
        // The shape goes out to (11,9), 12 cells, and back to (8,7), 5 more, so Escape must leave
        // the smaller shape with no trace of the larger preview.
        std::vector<QPoint> passed = k.arrowTo({11, 9});
        const std::vector<QPoint> back = k.arrowTo({8, 7});
        passed.insert(passed.end(), back.begin(), back.end());
        k.key(Qt::Key_Escape);
        EXPECT_FALSE(byKeys.form->state().drawing);
        EXPECT_TRUE(byKeys.form->Save1->isEnabled()) << "the commands are back";

        strokeWithMouse(byMouse, {tool, {3, 5}, {8, 7}}, passed);
        ASSERT_NO_FATAL_FAILURE(
            expectSamePixels(byKeys.form->surfaces().Image1, byMouse.form->surfaces().Image1, "image"));

        // A second Space starts a new stroke rather than ending the old one.
        k.key(Qt::Key_Space);
        EXPECT_TRUE(byKeys.form->state().drawing);
        k.key(Qt::Key_Escape);
    }
}

TEST(Keyboard, ArrowsMoveTheCursorClampedAndTheLabelsFollow)
{
    FormDriver d;
    KeyDriver k(d);
    TForm1& f = *d.form;
    EXPECT_FALSE(f.Image2->keyCursor()) << "no cursor before a key";
    k.key(Qt::Key_Right);
    ASSERT_EQ(f.Image2->keyCursor(), QPoint(0, 0)) << "the first arrow shows the cursor";
    k.key(Qt::Key_Right);
    k.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.Image2->keyCursor(), QPoint(1, 4));
    EXPECT_EQ(f.pos_x->text(), QStringLiteral("X:1"));
    EXPECT_EQ(f.pos_y->text(), QStringLiteral("Y:4"));
    EXPECT_EQ(f.Image2->accessibleDescription(), QStringLiteral("X:1,Y:4"));
    // From (1,4), four to the left would be x = -3 and stops at 0; the first Up reaches y = 0 and
    // the second has nowhere to go.
    k.key(Qt::Key_Left, Qt::ShiftModifier);
    k.key(Qt::Key_Up, Qt::ShiftModifier);
    k.key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(f.Image2->keyCursor(), QPoint(0, 0));
    // Nine steps of 4 make 36, past the last cell at 31. The eighth step already meets the edge,
    // and the ninth must leave the cursor there.
    for (int i = 0; i < 9; ++i) {
        k.key(Qt::Key_Right, Qt::ShiftModifier);
        k.key(Qt::Key_Down, Qt::ShiftModifier);
    }
    EXPECT_EQ(f.Image2->keyCursor(), QPoint(31, 31));
    EXPECT_EQ(f.pos_x->text(), QStringLiteral("X:31"));
}

// Renders the widget through its own painting, whatever the window shows at the moment. The common
// format drops alpha, so pictures from different sources compare by colour alone.
QImage widgetPicture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Reads the window's pixels back from the screen, including what was painted into it directly.
// widgetPicture paints anew and so could hide a step that left the screen wrong.
QImage shownOnScreen(QWidget& w)
{
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The view's pixels that differ between two pictures of it, as a box.
QRect differences(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle, which the union ignores, so equal pictures give an empty box.
    // The second picture must be at least as large as the first.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Cells are 8 by 8 view pixels: (6,3) covers x 48 to 55 and y 24 to 31.
QRect cell(QPoint c) { return {c * 8, QSize(8, 8)}; }

// The cursor is drawn on the screen only: the surfaces, and so previews,
// the checkpoint and saved files, never see it.
TEST(Keyboard, CursorShowsOnScreenOnlyAndOnlyWhileKeysAreInUse)
{
    FormDriver d;
    TForm1& f = *d.form;
    KeyDriver k(d);
    // Taken before the first arrow, while there is no cursor. The surfaces are copied into vectors
    // below, so later painting cannot change what they are compared with.
    const QImage bare = widgetPicture(f.Image2);
    const std::vector<Colour> image(f.surfaces().Image1.pixels().begin(), f.surfaces().Image1.pixels().end());
    const std::vector<Colour> view(f.surfaces().Image2.pixels().begin(), f.surfaces().Image2.pixels().end());

    k.arrowTo({6, 3});
    const QRect changed = differences(widgetPicture(f.Image2), bare);
    EXPECT_FALSE(changed.isEmpty()) << "the cursor shows";
    EXPECT_TRUE(cell({6, 3}).contains(changed)) << "on its cell only";
    EXPECT_TRUE(std::ranges::equal(f.surfaces().Image1.pixels(), image));
    EXPECT_TRUE(std::ranges::equal(f.surfaces().Image2.pixels(), view));
    EXPECT_TRUE(differences(widgetPicture(f.Image1), d.form->Image1->picture()).isEmpty());

    // The pointer moving over the view takes the cursor away.
    d.moveTo({100, 100});
    EXPECT_FALSE(f.Image2->keyCursor());
    EXPECT_EQ(widgetPicture(f.Image2), bare);
}

// Drag steps are painted straight into the window; the cursor's frame must
// survive them, on the screen as in the widget's own painting.
TEST(Keyboard, CursorSurvivesTheStepsOfAKeyboardShape)
{
    FormDriver d;
    TForm1& f = *d.form;
    KeyDriver k(d);
    const auto expectCursorOnScreen = [&f](const char* when) {
        QCoreApplication::sendPostedEvents();
        const QImage screen = shownOnScreen(f).copy(QRect(f.Image2->mapTo(&f, QPoint(0, 0)), f.Image2->size()));
        // The screen has to agree with the widget's own painting and differ from the bare picture
        // nowhere outside the cursor's cell. It also has to differ somewhere, or a frame missing
        // from both would pass.
        EXPECT_TRUE(differences(screen, widgetPicture(f.Image2)).isEmpty()) << when;
        EXPECT_TRUE(cell(*f.Image2->keyCursor()).contains(differences(screen, f.Image2->picture()))) << when;
        EXPECT_FALSE(differences(screen, f.Image2->picture()).isEmpty()) << "the frame shows " << when;
    };
    k.chooseTool(Tool::fillrects);
    k.arrowTo({4, 4});
    k.key(Qt::Key_Space);
    expectCursorOnScreen("at the shape's start");
    for (const QPoint& c : {QPoint(8, 4), QPoint(8, 9), QPoint(5, 9)}) {
        k.arrowTo(c);
        expectCursorOnScreen("after an arrow");
    }
    k.key(Qt::Key_Space);
    expectCursorOnScreen("at the shape's end");
    k.chooseTool(Tool::dot);
    k.arrowTo({20, 20});
    k.key(Qt::Key_Space);
    expectCursorOnScreen("after a pen pixel");
}

// Each tool key chooses its tool as a click on its button does, checkpoint
// included; while a stroke is under way the keys wait.
TEST(Keyboard, ToolKeysChooseToolsAndTakeTheCheckpoint)
{
    FormDriver d;
    TForm1& f = *d.form;
    KeyDriver k(d);
    Surface& img = d.image();
    for (int i = 0; i < 8; ++i) {
        const auto tool = static_cast<Tool>(i);
        SCOPED_TRACE(std::string(toolName(tool)));
        // Pixels are set straight on the image, past the tools, so the key alone can take the
        // checkpoint. Each tool has its own column: row 0 is painted before the key and survives
        // Undo, row 1 after it and goes back to olive.
        img.SetPixel(i, 0, clBlue);
        k.chooseTool(tool);
        EXPECT_EQ(f.currentTool(), tool);
        EXPECT_TRUE(toolButton(f, tool)->isChecked());
        img.SetPixel(i, 1, clBlue);
        f.Undo1->trigger();
        EXPECT_EQ(img.GetPixel(i, 0), clBlue) << "kept by the checkpoint";
        EXPECT_EQ(img.GetPixel(i, 1), clOlive) << "after the checkpoint";
    }

    k.chooseTool(Tool::rects);
    d.press(FormDriver::pixel(2, 2));
    d.moveTo(FormDriver::pixel(6, 6));
    k.key(Qt::Key_7);
    EXPECT_EQ(f.currentTool(), Tool::rects) << "no tool change mid-stroke";
    d.release(FormDriver::pixel(6, 6));
    k.key(Qt::Key_7);
    EXPECT_EQ(f.currentTool(), Tool::flood);
}

// The tools are one stop, as a group of radio buttons is; the arrows go
// between them and choose as a click does.
TEST(Keyboard, TabGoesFromTheViewToTheToolsAndTheColours)
{
    FormDriver d;
    TForm1& f = *d.form;
    KeyDriver k(d);
    const QImage viewPanelAtStart = widgetPicture(f.Panel2);
    EXPECT_FALSE(f.Panel2->childFocusFrame()) << "the focus the view has at start shows nothing";
    // The view stands at both ends, so the ring is followed until it closes. The Tab sent in the
    // last round leads on to the pen button, where the arrow below starts.
    const QWidget* expected[] = {f.Image2, f.dot, f.pencolor, f.brushcolor, f.transcolor, f.Image2};
    for (const QWidget* w : expected) {
        ASSERT_EQ(f.focusWidget(), w) << "expected " << w->objectName().toStdString() << ", not "
                                      << f.focusWidget()->objectName().toStdString();
        if (w == f.Image2 && w != expected[0]) {
            EXPECT_TRUE(f.Panel2->childFocusFrame());
            EXPECT_NE(widgetPicture(f.Panel2), viewPanelAtStart) << "Tab to the view shows a focus frame";
        }
        k.key(Qt::Key_Tab);
        EXPECT_FALSE(f.Panel2->childFocusFrame() && f.focusWidget() != f.Image2);
    }
    ASSERT_EQ(f.focusWidget(), f.dot);
    k.key(Qt::Key_Right);
    EXPECT_EQ(f.focusWidget(), f.line);

    // A click keeps the focus where it was, as it did before keys came.
    f.Image2->setFocus();
    d.selectTool(f.rects);
    EXPECT_EQ(f.focusWidget(), f.Image2);
}

TEST(Keyboard, SpaceOnAToolOrAColourActsAsAClick)
{
    FormDriver d;
    TForm1& f = *d.form;
    KeyDriver k(d);
    const QImage dotUnfocused = widgetPicture(f.dot);
    const QImage transcolorUnfocused = widgetPicture(f.transcolor);
    k.key(Qt::Key_Tab);
    ASSERT_EQ(f.focusWidget(), f.dot);
    EXPECT_NE(widgetPicture(f.dot), dotUnfocused) << "a focus frame shows";
    k.key(Qt::Key_Right);
    ASSERT_EQ(f.focusWidget(), f.line);
    k.key(Qt::Key_Space);
    EXPECT_EQ(f.currentTool(), Tool::line);

    k.key(Qt::Key_Tab);
    ASSERT_EQ(f.focusWidget(), f.pencolor);
    d.dialogs.colours.push_back(clLime);
    k.key(Qt::Key_Space);
    EXPECT_EQ(f.state().pen_color, clLime);
    EXPECT_EQ(f.pencolor->color(), toQColor(clLime));

    k.key(Qt::Key_Tab);
    ASSERT_EQ(f.focusWidget(), f.brushcolor);
    d.dialogs.colours.push_back(clBlue);
    k.key(Qt::Key_Space);
    EXPECT_EQ(f.surfaces().Image1.brush.color, clBlue);

    k.key(Qt::Key_Tab);
    ASSERT_EQ(f.focusWidget(), f.transcolor);
    EXPECT_NE(widgetPicture(f.transcolor), transcolorUnfocused) << "a focus frame shows";
    // Plain Space gives the colour to the pen and leaves the brush blue; with Shift it goes to the
    // brush.
    k.key(Qt::Key_Space);
    EXPECT_EQ(f.state().pen_color, clOlive);
    EXPECT_EQ(f.pencolor->color(), toQColor(clOlive));
    EXPECT_EQ(f.surfaces().Image1.brush.color, clBlue);
    k.key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(f.surfaces().Image1.brush.color, clOlive);
    EXPECT_EQ(f.brushcolor->color(), toQColor(clOlive));
    EXPECT_FALSE(f.transcolor->bevelLowered());
    EXPECT_EQ(f.transcolor->captionColor(), QColor(Qt::black));
}

} // namespace
} // namespace tesmora
