// The main window's commands from its tool windows, ﾊﾟﾚｯﾄ and 履歴: the keys
// of Undo, Redo, the windows, Save and the tools work there as in the main
// window, while the keys each uses itself stay its own, dialogs keep all of
// theirs, and a stroke under way holds the commands off as it does in the
// main window.
#include "app/history/history_window.h"
#include "app/palette/palette_window.h"
#include "tests/support/form_driver.h"

#include <QDialog>
#include <QLineEdit>
#include <QListView>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tesmora {
namespace {

using testing::FormDriver;
using testing::ScriptedDialogs;

// The editor with both tool windows open.
struct ToolWindows {
    ToolWindows()
    {
        d.form->History1Click();
        d.form->Palette1->trigger();
        palette = d.form->paletteWindow();
        history = d.form->findChild<HistoryWindow*>();
        if (!palette || !history || !QTest::qWaitForWindowExposed(palette) || !QTest::qWaitForWindowExposed(history))
            ADD_FAILURE() << "the tool windows did not open";
    }
    // The widget of each that has the keyboard focus when it opens.
    QWidget* paletteList() const { return palette->imageList(); }
    QWidget* historyList() const { return history->findChild<QListView*>(QStringLiteral("steps")); }

    FormDriver d;
    PaletteWindow* palette = nullptr;
    HistoryWindow* history = nullptr;
};

// The keys pressed with the focus on control, its window the active one,
// as a person would press them there.
void press(QWidget* control, const QKeySequence& keys)
{
    QWidget* window = control->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    control->setFocus();
    QTest::keySequence(control, keys);
}

void click(FormDriver& d, int x, int y)
{
    d.press(FormDriver::pixel(x, y));
    d.release(FormDriver::pixel(x, y));
}

TEST(ToolWindowKeys, RunTheMainWindowsCommands)
{
    struct Case {
        const char* what;
        QKeySequence keys;
        std::function<void(ToolWindows&)> before;
        std::function<bool(ToolWindows&)> done;
    };
    const auto dotAt33 = [](ToolWindows& t) { click(t.d, 3, 3); };
    const std::vector<Case> cases = [&] {
        std::vector<Case> c{
            {"Ctrl+Z undoes", QKeySequence(QStringLiteral("Ctrl+Z")), dotAt33,
                [](ToolWindows& t) { return t.d.image().GetPixel(3, 3) == clOlive; }},
            {"Ctrl+Y redoes", QKeySequence(QStringLiteral("Ctrl+Y")),
                [&](ToolWindows& t) {
                    dotAt33(t);
                    t.d.form->Undo1->trigger();
                },
                [](ToolWindows& t) { return t.d.image().GetPixel(3, 3) == clBlack; }},
            {"Ctrl+Shift+Z redoes", QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                [&](ToolWindows& t) {
                    dotAt33(t);
                    t.d.form->Undo1->trigger();
                },
                [](ToolWindows& t) { return t.d.image().GetPixel(3, 3) == clBlack; }},
            {"Ctrl+H opens the history", QKeySequence(QStringLiteral("Ctrl+H")),
                [](ToolWindows& t) { t.history->hide(); }, [](ToolWindows& t) { return t.history->isVisible(); }},
            {"Ctrl+P opens the palette", QKeySequence(QStringLiteral("Ctrl+P")),
                [](ToolWindows& t) { t.palette->hide(); }, [](ToolWindows& t) { return t.palette->isVisible(); }},
            {"Ctrl+S saves", QKeySequence(QStringLiteral("Ctrl+S")),
                [](ToolWindows& t) { t.d.dialogs.saveFiles.push_back(std::nullopt); },
                [](ToolWindows& t) { return t.d.dialogs.kinds() == QList{ScriptedDialogs::Kind::SaveFile}; }},
            {"Ctrl+Shift+S saves as", QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                [](ToolWindows& t) { t.d.dialogs.saveFiles.push_back(std::nullopt); },
                [](ToolWindows& t) { return t.d.dialogs.kinds() == QList{ScriptedDialogs::Kind::SaveFile}; }},
        };
        for (int i = 0; i < 8; ++i) {
            const auto tool = static_cast<Tool>(i);
            c.push_back({"a tool key", QKeySequence(Qt::Key_1 + i),
                [i](ToolWindows& t) { t.d.selectTool(i == 0 ? t.d.form->spoite : t.d.form->dot); },
                [tool](ToolWindows& t) { return t.d.form->currentTool() == tool; }});
        }
        return c;
    }();
    for (const bool inPalette : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(
                std::string(inPalette ? "ﾊﾟﾚｯﾄ: " : "履歴: ") + c.what + " " + c.keys.toString().toStdString());
            ToolWindows t;
            c.before(t);
            ASSERT_FALSE(c.done(t)) << "already done before the key";
            press(inPalette ? t.paletteList() : t.historyList(), c.keys);
            EXPECT_TRUE(c.done(t));
        }
    }
}

TEST(ToolWindowKeys, TheKeysEachUsesItselfStayItsOwn)
{
    ToolWindows t;
    click(t.d, 3, 3);
    click(t.d, 5, 5);
    const auto imageUnmoved = [&] {
        return t.d.image().GetPixel(3, 3) == clBlack && t.d.image().GetPixel(5, 5) == clBlack &&
            t.d.image().GetPixel(4, 3) == clOlive;
    };

    // ﾊﾟﾚｯﾄ: the arrows go from swatch to swatch, Ctrl+Shift with them
    // too, which would shift the image in the main window; Space gives the
    // pen the swatch's colour; Escape closes it.
    SwatchList* swatches = t.palette->imageList();
    swatches->setCurrentIndex(swatches->model()->index(1, 0));
    press(swatches, QKeySequence(Qt::Key_Left));
    EXPECT_EQ(swatches->currentIndex().row(), 0);
    press(swatches, QKeySequence(QStringLiteral("Ctrl+Shift+Right")));
    EXPECT_EQ(swatches->currentIndex().row(), 1);
    EXPECT_TRUE(imageUnmoved());
    press(swatches, QKeySequence(Qt::Key_Left));
    press(swatches, QKeySequence(Qt::Key_Space));
    EXPECT_EQ(t.d.form->state().pen_color, clOlive) << "the most used colour, first";
    press(swatches, QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(t.palette->isVisible());

    // 履歴: the arrows and the paging keys choose a step, Return brings it
    // back, Escape closes it.
    auto* steps = static_cast<QListView*>(t.historyList());
    press(steps, QKeySequence(Qt::Key_Home));
    EXPECT_EQ(steps->currentIndex().row(), 0);
    press(steps, QKeySequence(Qt::Key_Down));
    EXPECT_EQ(steps->currentIndex().row(), 1);
    press(steps, QKeySequence(QStringLiteral("Ctrl+Shift+Up")));
    press(steps, QKeySequence(Qt::Key_Down));
    EXPECT_TRUE(imageUnmoved());
    press(steps, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(t.d.image().GetPixel(5, 5), clOlive) << "the step before the second dot, brought back";
    EXPECT_EQ(t.d.image().GetPixel(3, 3), clBlack);
    press(steps, QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(t.history->isVisible());
    EXPECT_TRUE(t.d.dialogs.shown.isEmpty());
}

TEST(ToolWindowKeys, DialogsKeepTheirKeys)
{
    ToolWindows t;
    click(t.d, 3, 3);
    t.history->hide();
    // A dialog of the main window's, with a text field of its own.
    QDialog dialog(t.d.form.get());
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    press(field, QKeySequence(Qt::Key_A));
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    press(field, QKeySequence(QStringLiteral("Ctrl+Z")));
    press(field, QKeySequence(Qt::Key_1));
    EXPECT_EQ(field->text(), QStringLiteral("1")) << "Undo took the field's a back, and the 1 went in";
    press(field, QKeySequence(QStringLiteral("Ctrl+H")));
    EXPECT_EQ(t.d.image().GetPixel(3, 3), clBlack) << "the image's Undo did not run";
    EXPECT_EQ(t.d.form->currentTool(), Tool::dot);
    EXPECT_FALSE(t.history->isVisible());
}

TEST(ToolWindowKeys, WaitWhileAStrokeIsUnderWay)
{
    ToolWindows t;
    t.history->hide();
    t.d.selectTool(t.d.form->rects);
    t.d.press(FormDriver::pixel(2, 2));
    t.d.moveTo(FormDriver::pixel(6, 6));
    for (const char* keys : {"Ctrl+Z", "7", "Ctrl+H", "Ctrl+S"})
        press(t.paletteList(), QKeySequence(QString::fromLatin1(keys)));
    EXPECT_EQ(t.d.form->currentTool(), Tool::rects);
    EXPECT_FALSE(t.history->isVisible());
    EXPECT_TRUE(t.d.dialogs.shown.isEmpty());
    t.d.release(FormDriver::pixel(6, 6));
    EXPECT_EQ(t.d.image().GetPixel(2, 2), clBlack) << "the rectangle, drawn whole";
    EXPECT_EQ(t.d.image().GetPixel(6, 6), clBlack);
    EXPECT_EQ(t.d.image().GetPixel(4, 4), clOlive);

    // Released, the keys work again.
    press(t.paletteList(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(t.d.image().GetPixel(2, 2), clOlive);
}

} // namespace
} // namespace tesmora
