/*
 * These tests drive a TForm1 through FormDriver and check its starting state, layout, hints,
 * menus, tool buttons, checkpoint Undo and Redo, and closing. Each test builds its own FormDriver,
 * so strokes and checkpoints do not carry over from one test to the next. Strokes go in as a press
 * and a release at an image pixel, and results are read back from the 32 x 32 image or from
 * Image2, which shows it at 8 times the size. An answer to a dialog has to be queued before the
 * action that asks for it, because the question comes up while that action runs.
 */
#include "tests/support/form_driver.h"
#include "tests/support/pictures.h"

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using testing::FormDriver;
using testing::picture;
using testing::rows;

constexpr Colour clRed = rgb(255, 0, 0);

TEST(StartUp, WindowShowsTheBlankDocumentWithThePenToolDown)
{
    FormDriver d;
    TForm1& f = *d.form;

    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tesmora ："));
    EXPECT_EQ(f.filename1Caption(), QStringLiteral("ﾌｧｲﾙﾈｰﾑ："));
    // The designed 391 x 284 and the selection tools' row below it.
    EXPECT_EQ(f.centralWidget()->size(), QSize(391, 320));
    // Equal minimum and maximum sizes are how a Qt widget is held at one fixed size.
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "the window must not be resizable";
    EXPECT_TRUE(f.dot->isChecked());
    EXPECT_EQ(f.currentTool(), Tool::dot);
    EXPECT_EQ(f.pencolor->color(), QColor(Qt::black));
    EXPECT_EQ(f.brushcolor->color(), QColor(Qt::white));
    EXPECT_EQ(f.transcolor->color(), QColor(128, 128, 0));
    EXPECT_EQ(f.transcolor->caption(), QStringLiteral("透過色"));
    EXPECT_EQ(f.pos_x->text(), QStringLiteral("X:0"));
    EXPECT_EQ(f.pos_y->text(), QStringLiteral("Y:0"));

    const EditorState& st = f.state();
    EXPECT_FALSE(st.drawing);
    EXPECT_FALSE(f.document().modified());
    EXPECT_EQ(st.pen_color, clBlack);
    EXPECT_EQ(f.document().file_name(), "");
    EXPECT_EQ(f.base_title(), "Tesmora ：");

    const Surfaces& s = f.surfaces();
    EXPECT_EQ(s.Image1.pen.color, clBlack);
    EXPECT_EQ(s.Image1.pen.mode, PenMode::Copy);
    EXPECT_EQ(s.Image1.brush.color, clWhite);
    // ASSERT ends the test at the first wrong pixel, where EXPECT could report a blank image that
    // went wrong 1024 times over.
    for (Colour c : s.Image1.pixels())
        ASSERT_EQ(c, clOlive);
    // 7 x 7 olive squares inside black grid lines.
    for (int v = 0; v < 256; ++v) {
        ASSERT_EQ(s.Image2.GetPixel(v, 0), clBlack);
        ASSERT_EQ(s.Image2.GetPixel(0, v), clBlack);
        // Row 5 runs through the inside of the first row of squares, so only the vertical grid
        // lines cross it: v = 8 is black, v = 9 to 15 are olive, and v = 16 is black again.
        ASSERT_EQ(s.Image2.GetPixel(v, 5), v % 8 == 0 ? clBlack : clOlive);
    }
}

TEST(StartUp, ControlsSitWhereDesigned)
{
    FormDriver d;
    TForm1& f = *d.form;
    struct Case {
        QWidget* widget;
        QWidget* parent;
        QRect geometry;
    };
    QWidget* client = f.centralWidget();
    // Rectangles are x, y, width, height in the parent's coordinates, which is why the parent is
    // checked along with them. Image2 at 8, 8 in Panel2, itself at 8, 8, starts at 16, 16 of the
    // client area; its 256 x 256 is 32 x 32 image pixels of 8 x 8 each.
    const Case cases[] = {
        {f.Bevel1, client, {288, 8, 97, 273}},
        {f.pos_x, client, {300, 256, 20, 15}},
        {f.pos_y, client, {344, 256, 20, 15}},
        {f.Bevel2, client, {296, 256, 81, 17}},
        {f.Panel2, client, {8, 8, 273, 273}},
        {f.Image2, f.Panel2, {8, 8, 256, 256}},
        {f.Panel3, client, {296, 64, 81, 121}},
        {f.dot, f.Panel3, {8, 4, 32, 28}},
        {f.line, f.Panel3, {41, 4, 32, 28}},
        {f.rects, f.Panel3, {8, 32, 32, 28}},
        {f.fillrects, f.Panel3, {41, 32, 32, 28}},
        {f.en, f.Panel3, {8, 60, 32, 28}},
        {f.fillen, f.Panel3, {41, 60, 32, 28}},
        {f.flood, f.Panel3, {8, 88, 32, 28}},
        {f.spoite, f.Panel3, {41, 88, 32, 28}},
        {f.Panel1, client, {312, 12, 49, 49}},
        {f.Image1, f.Panel1, {8, 8, 32, 32}},
        {f.Panel4, client, {296, 192, 81, 33}},
        {f.pencolor, f.Panel4, {8, 4, 25, 25}},
        {f.brushcolor, f.Panel4, {48, 4, 25, 25}},
        {f.transcolor, client, {296, 225, 81, 25}},
        {f.buck_bmp, client, {384, 24, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(c.widget->parentWidget(), c.parent);
        // The coordinate labels grow with their text; everything else keeps its size.
        if (c.widget == f.pos_x || c.widget == f.pos_y) {
            EXPECT_EQ(c.widget->pos(), c.geometry.topLeft());
            // 20 is the width the table gives both labels, so here it is a lower bound and only
            // the position must match exactly.
            EXPECT_GE(c.widget->width(), 20);
        } else {
            EXPECT_EQ(c.widget->geometry(), c.geometry);
        }
    }
    // Its place from x = 384 to 415 runs past the client's width of 391, but it must stay hidden
    // in any case.
    EXPECT_FALSE(f.buck_bmp->isVisible());
}

TEST(StartUp, HintsAreShownExceptOnFloodAndPicker)
{
    FormDriver d;
    TForm1& f = *d.form;
    struct Case {
        QWidget* widget;
        QString hint;
        bool shown;
    };
    // The hint text is kept for each widget in the table; the last column says whether the tooltip
    // carries it as well.
    const Case cases[] = {
        {f.dot, QStringLiteral("ペン"), true},
        {f.line, QStringLiteral("ライン"), true},
        {f.rects, QStringLiteral("□枠"), true},
        {f.fillrects, QStringLiteral("■塗りつぶし"), true},
        {f.en, QStringLiteral("○枠"), true},
        {f.fillen, QStringLiteral("●塗りつぶし"), true},
        {f.flood, QStringLiteral("塗りつぶす"), false},
        {f.spoite, QStringLiteral("指定した場所の色を抽出  右クリック ：ペン 、左クリック：ブラシ"), false},
        {f.Image1, QStringLiteral("イメージ"), true},
        {f.pencolor, QStringLiteral("ペン の色"), true},
        {f.brushcolor, QStringLiteral("ブラシ の色"), true},
        {f.transcolor, QStringLiteral("右クリック ：ペン 、左クリック：ブラシ"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(c.widget->property("hint").toString(), c.hint);
        // An unset tooltip is an empty string, which compares equal to QString(), so a hint that
        // is not shown must leave the tooltip empty.
        EXPECT_EQ(c.widget->toolTip(), c.shown ? c.hint : QString());
    }
    EXPECT_TRUE(f.Image2->toolTip().isEmpty());
}

TEST(StartUp, MenusCarryTheirCaptionsAndShortcuts)
{
    FormDriver d;
    TForm1& f = *d.form;
    EXPECT_EQ(f.File1->title(), QStringLiteral("ﾌｧｲﾙ(&F)"));
    EXPECT_EQ(f.E1->title(), QStringLiteral("編集(&E)"));
    EXPECT_EQ(f.N4->title(), QStringLiteral("情報"));
    EXPECT_EQ(f.N2->title(), QStringLiteral("ﾍﾙﾌﾟ（&H）"));
    struct Case {
        QAction* action;
        QString text;
        QKeySequence shortcut;
    };
    // An empty {} stands for an empty QKeySequence: the test fails if such an action gains a
    // shortcut, not only if a listed one changes.
    const Case cases[] = {
        {f.New1, QStringLiteral("新規作成(&N)"), QKeySequence(QStringLiteral("Ctrl+N"))},
        {f.Open1, QStringLiteral("開く(&O)"), QKeySequence(QStringLiteral("Ctrl+O"))},
        {f.Save1, QStringLiteral("上書き保存(&W)"), QKeySequence(QStringLiteral("Ctrl+S"))},
        {f.SaveAs1, QStringLiteral("名前を付けて保存(&R)"), QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {f.Export1, QStringLiteral("ｴｸｽﾎﾟｰﾄ(&E)..."), {}},
        {f.Exit1, QStringLiteral("終了 (&X)"), {}},
        {f.Undo1, QStringLiteral("元に戻す(&U)"), QKeySequence(QStringLiteral("Ctrl+Z"))},
        {f.filename1, QStringLiteral("ﾌｧｲﾙﾈｰﾑ："), {}},
        {f.History1, QStringLiteral("履歴(&H)..."), QKeySequence(QStringLiteral("Ctrl+H"))},
        {f.N3, QStringLiteral("注意"), {}},
        {f.About1, QStringLiteral("バージョン情報"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        EXPECT_EQ(c.action->text(), c.text);
        EXPECT_EQ(c.action->shortcut(), c.shortcut);
    }
    EXPECT_TRUE(f.N1->isSeparator());
    const QList<QAction*> fileItems = f.File1->actions();
    // Export ends the first group; the rest is as designed.
    ASSERT_EQ(fileItems, (QList<QAction*>{f.New1, f.Open1, f.Save1, f.SaveAs1, f.Export1, f.N1, f.Exit1}));
    // The designed Edit menu, then what was added at its end: the history,
    // and the whole-image commands, mirror drawing, the palette and the
    // preview after a separator.
    const QList<QAction*> editItems = f.E1->actions();
    // The checks below index up to editItems[19], so a shorter menu has to stop the test here. The
    // 20 entries count the separators, at 3, 8, 10, 15 and 18; an entry put in anywhere but at the
    // end moves the positions after it.
    ASSERT_EQ(editItems.size(), 20);
    // A submenu appears among its parent's actions as its menuAction(), so N4 is compared through
    // that and not as a QMenu.
    EXPECT_EQ(editItems.mid(0, 3), (QList<QAction*>{f.Undo1, f.N4->menuAction(), f.History1}));
    EXPECT_TRUE(editItems[3]->isSeparator());
    EXPECT_EQ(editItems.mid(4, 4),
        (QList<QAction*>{f.Transform1->menuAction(), f.Mirror1->menuAction(), f.Palette1, f.Preview1}));
    EXPECT_EQ(f.Palette1->text(), QStringLiteral("ﾊﾟﾚｯﾄ(&P)..."));
    EXPECT_EQ(f.Palette1->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(f.Preview1->text(), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ(&V)..."));
    EXPECT_EQ(f.Preview1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    // Redo, the clipboard and the selection, last, each with its keys.
    for (const int separator : {8, 10, 15})
        EXPECT_TRUE(editItems[separator]->isSeparator()) << separator;
    EXPECT_EQ(editItems[9], f.Redo1);
    EXPECT_EQ(editItems.mid(11, 4), (QList<QAction*>{f.Cut1, f.Copy1, f.Paste1, f.Delete1}));
    EXPECT_EQ(editItems.mid(16, 2), (QList<QAction*>{f.SelectAll1, f.Deselect1}));
    // The pixel-perfect pen after them, off for every run at first.
    EXPECT_TRUE(editItems[18]->isSeparator());
    EXPECT_EQ(editItems[19], f.PixelPerfect1);
    EXPECT_EQ(f.PixelPerfect1->text(), QStringLiteral("ﾋﾟｸｾﾙﾊﾟｰﾌｪｸﾄ(&F)"));
    EXPECT_TRUE(f.PixelPerfect1->isCheckable());
    EXPECT_FALSE(f.PixelPerfect1->isChecked());
    // This table holds lists of keys because Redo1 has two shortcuts, and shortcut() would give
    // only the first of them.
    const struct {
        QAction* action;
        QString text;
        QList<QKeySequence> keys;
    } added[] = {
        {f.Redo1, QStringLiteral("やり直し(&R)"),
            {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}},
        {f.Cut1, QStringLiteral("切り取り(&X)"), {QKeySequence(QStringLiteral("Ctrl+X"))}},
        {f.Copy1, QStringLiteral("コピー(&C)"), {QKeySequence(QStringLiteral("Ctrl+C"))}},
        {f.Paste1, QStringLiteral("貼り付け(&I)"), {QKeySequence(QStringLiteral("Ctrl+V"))}},
        {f.Delete1, QStringLiteral("削除(&D)"), {QKeySequence(QStringLiteral("Del"))}},
        {f.SelectAll1, QStringLiteral("すべて選択(&A)"), {QKeySequence(QStringLiteral("Ctrl+A"))}},
        {f.Deselect1, QStringLiteral("選択解除(&N)"), {QKeySequence(QStringLiteral("Ctrl+D"))}},
    };
    for (const auto& a : added) {
        EXPECT_EQ(a.action->text(), a.text);
        // The whole list is compared, order included: Ctrl+Y must come first for Redo1, since the
        // first is the primary shortcut.
        EXPECT_EQ(a.action->shortcuts(), a.keys) << a.text.toStdString();
    }
    EXPECT_EQ(f.N2->actions(), (QList<QAction*>{f.N3, f.About1}));
    // The designed face, or the first of its stand-ins that is installed;
    // the face the window then shows is one of them.
    const QStringList faces{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
        QStringLiteral("IPA Pゴシック"), QStringLiteral("Noto Sans CJK JP")};
    EXPECT_TRUE(faces.contains(f.font().family())) << f.font().family().toStdString();
    // font() gives back the family that was asked for, while QFontInfo gives the one the system
    // matched. If none of the faces were installed, the check above could still pass and this one
    // would fail.
    EXPECT_TRUE(faces.contains(QFontInfo(f.font()).family())) << QFontInfo(f.font()).family().toStdString();
    // pixelSize() is -1 for a font sized in points, so this also holds the form to a size in
    // pixels.
    EXPECT_EQ(f.font().pixelSize(), 12);
    EXPECT_EQ(f.pos_x->font().pixelSize(), 15);
}

TEST(ToolButtons, FormOneExclusiveGroupThatNeverEmpties)
{
    FormDriver d;
    TForm1& f = *d.form;
    // The two arrays run in parallel: buttons[i] must select tools[i]. A new tool goes into both
    // at the same index, and the loop's bound of 10 grows with them.
    QToolButton* buttons[] = {
        f.dot, f.line, f.rects, f.fillrects, f.en, f.fillen, f.flood, f.spoite, f.rectsel, f.colorsel};
    const Tool tools[] = {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen, Tool::flood,
        Tool::spoite, Tool::rectsel, Tool::colorsel};
    for (int i = 0; i < 10; ++i) {
        d.selectTool(buttons[i]);
        EXPECT_EQ(f.currentTool(), tools[i]);
        // Clicking the button that is down keeps it down.
        d.selectTool(buttons[i]);
        EXPECT_EQ(f.currentTool(), tools[i]);
        int down = 0;
        for (QToolButton* b : buttons)
            down += b->isChecked() ? 1 : 0;
        // currentTool() alone would not show a second button left down, so the buttons that are
        // checked are counted as well.
        EXPECT_EQ(down, 1);
    }
}

TEST(Checkpoint, UndoReturnsToTheLastToolButtonClick)
{
    FormDriver d;
    TForm1& f = *d.form;
    // A reference to the form's live image: SetPixel through it writes straight into the image
    // without a tool or a stroke, and later reads see what Undo put there.
    Surface& img = d.image();

    // Undo right after start shows the blank image.
    img.SetPixel(1, 1, clRed);
    // No tool button has been clicked yet, so the checkpoint in force is the one the form starts
    // with.
    f.Undo1->trigger();
    EXPECT_EQ(img.GetPixel(1, 1), clOlive);

    // Several strokes after a tool click go at once.
    d.selectTool(f.dot);
    d.press(FormDriver::pixel(2, 2));
    d.release(FormDriver::pixel(2, 2));
    // Set directly and before the click below, this pixel must survive the Undo: the checkpoint
    // has to hold the image as it is at the click, not just what strokes have drawn.
    img.SetPixel(9, 9, clRed);
    d.selectTool(f.dot); // the button already down still takes a checkpoint
    d.press(FormDriver::pixel(5, 5));
    d.release(FormDriver::pixel(5, 5));
    d.press(FormDriver::pixel(6, 6));
    d.release(FormDriver::pixel(6, 6));
    // Without this, strokes that drew nothing would pass the olive checks after the Undo.
    ASSERT_EQ(img.GetPixel(5, 5), clBlack);

    // The dots at 5, 5 and 6, 6 came after the last tool click and go together; 2, 2 and 9, 9 were
    // there before it and stay.
    f.Undo1->trigger();
    EXPECT_EQ(img.GetPixel(2, 2), clBlack);
    EXPECT_EQ(img.GetPixel(9, 9), clRed);
    EXPECT_EQ(img.GetPixel(5, 5), clOlive);
    EXPECT_EQ(img.GetPixel(6, 6), clOlive);
    // Image pixel 5 covers 40 to 47 in the view, with the grid line at 40. The added 3 gives 43,
    // well inside the square, where the pixel's own colour shows.
    EXPECT_EQ(f.surfaces().Image2.GetPixel(5 * 8 + 3, 5 * 8 + 3), clOlive) << "the view follows Undo";
    // Undo changes neither modified nor the checkpoint: a second Undo is the same.
    EXPECT_TRUE(f.document().modified());
    f.Undo1->trigger();
    EXPECT_EQ(img.GetPixel(2, 2), clBlack);
    EXPECT_EQ(img.GetPixel(9, 9), clRed);
}

TEST(Checkpoint, UndoShortcutWorksFromTheKeyboard)
{
    FormDriver d;
    // The pen is the tool at the start, so a stroke draws without a tool click, and Undo goes back
    // to the blank image.
    d.press(FormDriver::pixel(3, 3));
    d.release(FormDriver::pixel(3, 3));
    ASSERT_EQ(d.image().GetPixel(3, 3), clBlack);
    QTest::keyClick(d.form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(d.image().GetPixel(3, 3), clOlive);
}

TEST(Checkpoint, RedoBringsBackWhatUndoTookOnceAndForgetsAfterAStroke)
{
    FormDriver d;
    TForm1& f = *d.form;
    // Three separate strokes at x = 2, 3 and 4 with no tool click between them, so a single Undo
    // must take all three and a single Redo bring all three back.
    for (int i = 0; i < 3; ++i) {
        d.press(FormDriver::pixel(2 + i, 3));
        d.release(FormDriver::pixel(2 + i, 3));
    }
    // Only the top left 6 x 4 pixels are compared, with # for black and a dot for olive.
    const std::string drawn = picture(d.image(), 6, 4);
    ASSERT_EQ(drawn, rows({"......", "......", "......", "..###."}));

    // The second key sequence starts from the image the first one restored, so the loop also
    // checks that Undo still works after a Redo.
    for (const QKeySequence& redo :
        {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}) {
        SCOPED_TRACE(redo.toString().toStdString());
        QTest::keySequence(&f, QKeySequence(QStringLiteral("Ctrl+Z")));
        ASSERT_EQ(picture(d.image(), 6, 4), rows({"......", "......", "......", "......"}));
        QTest::keySequence(&f, redo);
        EXPECT_EQ(picture(d.image(), 6, 4), drawn);
        // Looks at the last of the three dots, image pixel 4, 3, at 35, 27 in the view.
        EXPECT_EQ(f.surfaces().Image2.GetPixel(4 * 8 + 3, 3 * 8 + 3), clBlack) << "the view follows Redo";
    }

    // A stroke after the Undo forgets what Redo would bring back.
    f.Undo1->trigger();
    // The new stroke lies away from the old dots, so row 3 would show ..###. again if Redo still
    // had them.
    d.press(FormDriver::pixel(5, 0));
    d.release(FormDriver::pixel(5, 0));
    // With nothing left to bring back, Redo must leave the image alone: the new dot stays and the
    // old three do not return.
    f.Redo1->trigger();
    EXPECT_EQ(picture(d.image(), 6, 4), rows({".....#", "......", "......", "......"}));
}

TEST(Closing, CtrlQClosesAs終了DoesWithItsQuestion)
{
    FormDriver d;
    d.press(FormDriver::pixel(1, 1));
    d.release(FormDriver::pixel(1, 1));
    // The dot made the document modified, so closing asks. Cancel must leave the window open,
    // which lets the same form be closed again below.
    d.dialogs.closeAnswers.push_back(YesNoCancel::Cancel);
    QTest::keySequence(d.form.get(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // Exactly one question has come up so far: the list holds each dialog shown, so a second
    // question or an error would make it longer.
    EXPECT_EQ(
        d.dialogs.kinds(), QList<testing::ScriptedDialogs::Kind>{testing::ScriptedDialogs::Kind::YesNoCancelQuestion});
    EXPECT_TRUE(d.form->isVisible());
    // No closes the window without saving, so no file dialog needs an answer here.
    d.dialogs.closeAnswers.push_back(YesNoCancel::No);
    QTest::keySequence(d.form.get(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_FALSE(d.form->isVisible());
}

TEST(Closing, ExitClosesLikeTheTitleBarAndAsksNothingWhenUnmodified)
{
    FormDriver d;
    // No answer is queued, since a document without changes must close without asking.
    d.form->Exit1->trigger();
    EXPECT_FALSE(d.form->isVisible());
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
}

} // namespace
} // namespace tesmora
