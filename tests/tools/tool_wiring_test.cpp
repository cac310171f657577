// The window's part in the tools, with real Qt mouse events: pointer events
// on the magnified view reach the tool whose button is down, the picker's
// colours show in the panels, the coordinate labels follow the pointer and
// the commands wait while a stroke is under way. The tools' own rules are
// tested on the surfaces alone, in tool_handlers_test.cpp.
#include "gestures.h"
#include "tests/support/form_driver.h"
#include "tests/support/pictures.h"
#include "tools/tool_table.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::FormDriver;
using testing::picture;
using testing::pixelAt;
using testing::rows;

constexpr Colour clRed = rgb(255, 0, 0);

QToolButton* buttonFor(TForm1& f, Tool t)
{
    switch (t) {
    case Tool::dot: return f.dot;
    case Tool::line: return f.line;
    case Tool::rects: return f.rects;
    case Tool::fillrects: return f.fillrects;
    case Tool::en: return f.en;
    case Tool::fillen: return f.fillen;
    case Tool::flood: return f.flood;
    case Tool::spoite: return f.spoite;
    case Tool::rectsel: return f.rectsel;
    case Tool::colorsel: return f.colorsel;
    }
    return nullptr;
}

std::vector<Colour> pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

TEST(ToolWiring, EachToolButtonDrivesItsTool)
{
    // One gesture over a red pixel, through the window and straight to the
    // tools: each tool leaves a different image or pen, so a button wired to
    // the wrong tool shows.
    const std::vector<QPoint> gesture{FormDriver::pixel(2, 3), FormDriver::pixel(5, 5), FormDriver::pixel(7, 7)};
    for (Tool tool :
        {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen, Tool::flood, Tool::spoite}) {
        SCOPED_TRACE(toolName(tool));
        FormDriver d;
        d.selectTool(buttonFor(*d.form, tool));
        d.image().SetPixel(7, 7, clRed);
        d.press(gesture.front());
        for (const QPoint& p : gesture)
            d.moveTo(p);
        d.release(gesture.back());

        EditorState state;
        Surfaces surfaces;
        ToolHandlers tools(state, surfaces);
        surfaces.blank(clOlive, clWhite);
        surfaces.Image1.pen = Pen{clBlack, PenMode::Copy};
        surfaces.Image1.SetPixel(7, 7, clRed);
        const PressOutcome pressed =
            tools.press(tool, MouseButton::Left, pixelAt(gesture.front().x(), gesture.front().y()));
        for (const QPoint& p : gesture)
            tools.move(tool, pixelAt(p.x(), p.y()));
        tools.release(tool, pixelAt(gesture.back().x(), gesture.back().y()));

        EXPECT_EQ(pixelsOf(d.image()), pixelsOf(surfaces.Image1));
        EXPECT_EQ(d.form->state().pen_color, state.pen_color);
        EXPECT_EQ(d.image().pen.color, surfaces.Image1.pen.color);
        EXPECT_EQ(d.image().brush.color, surfaces.Image1.brush.color);
        EXPECT_EQ(d.form->document().modified(), pressed.modification == Modification::Modified);
        EXPECT_FALSE(d.form->state().drawing);
    }
}

TEST(ToolWiring, ARightClickDuringALeftDragEndsTheStroke)
{
    FormDriver d;
    TForm1& f = *d.form;
    d.selectTool(f.rects);
    d.press(FormDriver::pixel(1, 1));
    d.moveTo(FormDriver::pixel(3, 3));
    QTest::mousePress(f.Image2, Qt::RightButton, Qt::NoModifier, FormDriver::pixel(3, 3));
    QTest::mouseRelease(f.Image2, Qt::RightButton, Qt::NoModifier, FormDriver::pixel(3, 3));
    EXPECT_FALSE(f.state().drawing);
    const std::string afterRight = picture(d.image(), 6, 6);
    EXPECT_EQ(afterRight,
        rows({
            "......",
            ".###..",
            ".#.#..",
            ".###..",
            "......",
            "......",
        }));
    d.moveTo(FormDriver::pixel(8, 8));
    d.release(FormDriver::pixel(8, 8));
    EXPECT_EQ(picture(d.image(), 6, 6), afterRight) << "the later left release draws nothing";
}

TEST(ToolWiring, ThePickersColoursShowInThePanels)
{
    FormDriver d;
    TForm1& f = *d.form;
    d.image().SetPixel(7, 7, clRed);
    d.selectTool(f.spoite);

    d.press(FormDriver::pixel(7, 7), Qt::RightButton);
    d.release(FormDriver::pixel(7, 7), Qt::RightButton);
    EXPECT_EQ(f.brushcolor->color(), QColor(255, 0, 0));
    EXPECT_EQ(f.pencolor->color(), QColor(0, 0, 0));

    d.press(FormDriver::pixel(1, 1));
    d.release(FormDriver::pixel(1, 1));
    EXPECT_EQ(f.pencolor->color(), QColor(128, 128, 0));
    EXPECT_EQ(f.brushcolor->color(), QColor(255, 0, 0));

    d.press(FormDriver::pixel(7, 7), Qt::MiddleButton);
    d.release(FormDriver::pixel(7, 7), Qt::MiddleButton);
    EXPECT_EQ(f.pencolor->color(), QColor(128, 128, 0));
    EXPECT_EQ(f.brushcolor->color(), QColor(255, 0, 0));
}

TEST(ToolWiring, CommandsWaitWhileAStrokeIsUnderWay)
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
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
    d.release(FormDriver::pixel(6, 6));
    EXPECT_EQ(picture(d.image(), 8, 8),
        rows({
            "........",
            ".######.",
            ".#....#.",
            ".#....#.",
            ".#....#.",
            ".#....#.",
            ".######.",
            "........",
        }));
    // Afterwards they work again.
    d.dialogs.saveFiles.push_back(file);
    QTest::keyClick(f.Image2, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(file));
}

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
    EXPECT_FALSE(f.document().modified());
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
    d.press(FormDriver::pixel(0, 10));
    for (const Case& c : outside) {
        d.moveTo(c.view);
        EXPECT_EQ(f.pos_x->text(), QString::fromUtf8(c.x)) << c.view.x();
        EXPECT_EQ(f.pos_y->text(), QString::fromUtf8(c.y)) << c.view.y();
    }
    d.release(FormDriver::pixel(0, 10));
}

} // namespace
} // namespace tesmora
