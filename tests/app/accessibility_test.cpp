/*
 * Checks what a screen reader is told about the window through Qt's accessibility interfaces:
 * names, descriptions, roles, values and checked states. Tests build their windows with
 * FormDriver, and where something is meant to change they click or move the mouse first and then
 * ask the interface, so a text that was right only at the start does not pass. The two helpers
 * fetch a widget's interface and its text; the menu test also walks from interface to interface,
 * because its items are actions rather than widgets.
 */
#include "tests/support/form_driver.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace tesmora {
namespace {

using testing::FormDriver;

// A missing interface is reported here under the widget's object name. EXPECT is used because
// GoogleTest's ASSERT macros return without a value and so cannot stand in a function that returns
// one; the pointer still comes back null.
QAccessibleInterface* accessible(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    EXPECT_NE(iface, nullptr) << w->objectName().toStdString();
    return iface;
}

// Gives an empty string when there is no interface, after accessible() has recorded the failure,
// so the caller's comparison fails as well instead of crashing.
QString accessibleText(QWidget* w, QAccessible::Text t)
{
    QAccessibleInterface* iface = accessible(w);
    return iface ? iface->text(t) : QString();
}

TEST(Accessibility, EveryControlHasItsDesignedNameDescriptionAndRole)
{
    FormDriver d;
    TForm1& f = *d.form;
    // The expected texts are written out in full rather than taken from the controls, so a change
    // to a hint, a shortcut number or a starting colour has to be repeated here.
    struct Case {
        QWidget* control;
        QString name;
        QString description;
        QAccessible::Role role;
    };
    const Case cases[] = {
        // Qt reads a checkable tool button as a check box.
        {f.dot, QStringLiteral("ペン"), QStringLiteral("ペン (1)"), QAccessible::CheckBox},
        {f.line, QStringLiteral("ライン"), QStringLiteral("ライン (2)"), QAccessible::CheckBox},
        {f.rects, QStringLiteral("□枠"), QStringLiteral("□枠 (3)"), QAccessible::CheckBox},
        {f.fillrects, QStringLiteral("■塗りつぶし"), QStringLiteral("■塗りつぶし (4)"), QAccessible::CheckBox},
        {f.en, QStringLiteral("○枠"), QStringLiteral("○枠 (5)"), QAccessible::CheckBox},
        {f.fillen, QStringLiteral("●塗りつぶし"), QStringLiteral("●塗りつぶし (6)"), QAccessible::CheckBox},
        // Their tooltips stay hidden, but readers still hear the hints.
        {f.flood, QStringLiteral("塗りつぶす"), QStringLiteral("塗りつぶす (7)"), QAccessible::CheckBox},
        {f.spoite, QStringLiteral("スポイト"),
            QStringLiteral("指定した場所の色を抽出  左クリック：ペン 、右クリック：ブラシ (8)"), QAccessible::CheckBox},
        {f.Image1, QStringLiteral("イメージ"), QStringLiteral("イメージ"), QAccessible::Graphic},
        {f.pencolor, QStringLiteral("ペン の色"), QStringLiteral("ペン の色 #000000"), QAccessible::Button},
        {f.brushcolor, QStringLiteral("ブラシ の色"), QStringLiteral("ブラシ の色 #FFFFFF"), QAccessible::Button},
        {f.transcolor, QStringLiteral("透過色"), QStringLiteral("左クリック：ペン 、右クリック：ブラシ #808000"),
            QAccessible::Button},
        {f.pos_x, QStringLiteral("X:0"), QString(), QAccessible::StaticText},
        {f.pos_y, QStringLiteral("Y:0"), QString(), QAccessible::StaticText},
        // Frames only frame: no name, and no colour of their own to say.
        {f.Panel1, QString(), QString(), QAccessible::Border},
        {f.Panel2, QString(), QString(), QAccessible::Border},
        {f.Panel3, QString(), QString(), QAccessible::Border},
        {f.Panel4, QString(), QString(), QAccessible::Border},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        QAccessibleInterface* iface = accessible(c.control);
        // Ends the test at the first control without an interface, as the lines below go through
        // the pointer.
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_EQ(iface->text(QAccessible::Description), c.description);
        EXPECT_EQ(iface->role(), c.role);
    }
    // The magnified view is the same picture; what it describes is its own.
    EXPECT_EQ(accessibleText(f.Image2, QAccessible::Name), QStringLiteral("イメージ"));
    EXPECT_EQ(accessible(f.Image2)->role(), QAccessible::Graphic);
}

TEST(Accessibility, ToolButtonsSayWhichToolIsChosen)
{
    FormDriver d;
    TForm1& f = *d.form;
    const std::vector<QToolButton*> tools = {f.dot, f.line, f.rects, f.fillrects, f.en, f.fillen, f.flood, f.spoite};
    // The choices follow one another in the same window, so each round also shows that the tool
    // chosen before it has lost its check.
    for (QToolButton* chosen : {f.dot, f.flood, f.spoite, f.line}) {
        d.selectTool(chosen);
        for (QToolButton* b : tools) {
            SCOPED_TRACE(chosen->objectName().toStdString() + " chosen, " + b->objectName().toStdString());
            const QAccessible::State state = accessible(b)->state();
            EXPECT_TRUE(state.checkable);
            // checked is a one-bit field of an integer type, so it is made a bool before it meets
            // the comparison's result.
            EXPECT_EQ(bool(state.checked), b == chosen);
        }
    }
}

TEST(Accessibility, CoordinateLabelsReadTheirCurrentText)
{
    FormDriver d;
    TForm1& f = *d.form;
    // Two different coordinates, so labels that had x and y exchanged would fail.
    d.moveTo(FormDriver::pixel(5, 17));
    EXPECT_EQ(accessibleText(f.pos_x, QAccessible::Name), QStringLiteral("X:5"));
    EXPECT_EQ(accessibleText(f.pos_y, QAccessible::Name), QStringLiteral("Y:17"));
}

TEST(Accessibility, ColourSwatchesSayTheirColourWhenItChanges)
{
    struct Case {
        Qt::MouseButton button;
        // Pointers to members, because the table is built before the windows are: each case
        // applies them to a form of its own.
        Panel* TForm1::* changed;
        Panel* TForm1::* unchanged;
    };
    // transcolor gives its olive to the pen with the left button and to the
    // brush with the right.
    const Case cases[] = {
        {Qt::LeftButton, &TForm1::pencolor, &TForm1::brushcolor},
        {Qt::RightButton, &TForm1::brushcolor, &TForm1::pencolor},
    };
    for (const Case& c : cases) {
        // A fresh window for each button; otherwise the right-button case would start with a pen
        // that the left-button case had already made olive.
        FormDriver d;
        Panel* changed = d.form.get()->*c.changed;
        Panel* unchanged = d.form.get()->*c.unchanged;
        SCOPED_TRACE(changed->objectName().toStdString());
        // The other swatch is compared with its own earlier value, so the test does not depend on
        // what colour that swatch starts with.
        const QString before = accessibleText(unchanged, QAccessible::Value);
        QTest::mousePress(d.form->transcolor, c.button, {}, {10, 10});
        QTest::mouseRelease(d.form->transcolor, c.button, {}, {10, 10});
        EXPECT_EQ(accessibleText(changed, QAccessible::Value), QStringLiteral("#808000"));
        // Only the end is compared: the description is the hint followed by the colour, and the
        // colour is the part that must follow the change.
        EXPECT_TRUE(accessibleText(changed, QAccessible::Description).endsWith(QStringLiteral(" #808000")));
        EXPECT_EQ(accessibleText(unchanged, QAccessible::Value), before);
    }
}

// The hints of the picker and of 透過色 have the buttons the wrong way round;
// what a reader hears says what each button really does.
TEST(Accessibility, PickerAndTransparentColourSayWhatEachButtonDoes)
{
    struct Case {
        Qt::MouseButton button;
        QString said;
        Panel* TForm1::* changed;
    };
    // Each case ties the words to the deed: the same button must change the named swatch, and the
    // description must contain the phrase that says so.
    const Case cases[] = {
        {Qt::LeftButton, QStringLiteral("左クリック：ペン"), &TForm1::pencolor},
        {Qt::RightButton, QStringLiteral("右クリック：ブラシ"), &TForm1::brushcolor},
    };
    const QColor red(255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        {
            FormDriver d;
            d.selectTool(d.form->spoite);
            // The red is written straight into the image, so the picker finds a colour that
            // neither swatch starts with and a pick that did nothing would show.
            d.image().SetPixel(3, 3, rgb(255, 0, 0));
            d.press(FormDriver::pixel(3, 3), c.button);
            d.release(FormDriver::pixel(3, 3), c.button);
            EXPECT_EQ((d.form.get()->*c.changed)->color(), red) << "the picker";
            EXPECT_TRUE(accessibleText(d.form->spoite, QAccessible::Description).contains(c.said));
        }
        {
            // A second window, so that the red left by the picker plays no part in what the click
            // on the swatch does.
            FormDriver d;
            QTest::mousePress(d.form->transcolor, c.button, {}, {10, 10});
            QTest::mouseRelease(d.form->transcolor, c.button, {}, {10, 10});
            EXPECT_EQ((d.form.get()->*c.changed)->color(), d.form->transcolor->color()) << "透過色";
            EXPECT_TRUE(accessibleText(d.form->transcolor, QAccessible::Description).contains(c.said));
        }
    }
}

// Qt reads a check item of a menu as a plain menu item until it is checked;
// the items of 対称 read as check boxes, checked or not, at their places in
// their menu, and a reader's action checks one as a click does.
TEST(Accessibility, TheMirrorCheckItemsReadAsCheckBoxesCheckedOrNot)
{
    FormDriver d;
    TForm1& f = *d.form;
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(f.Mirror1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    // The count is asserted before the loop asks for children 0 and 1 by number.
    ASSERT_EQ(menu->childCount(), 2);
    const struct {
        QAction* action;
        QString name;
    } items[] = {{f.MirrorH1, QStringLiteral("左右対称(H)")}, {f.MirrorV1, QStringLiteral("上下対称(V)")}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(items[i].name.toStdString());
        QAccessibleInterface* item = menu->child(i);
        ASSERT_NE(item, nullptr);
        // The interface stands for the action itself, not for a widget, and the order of the
        // children is that of the table above.
        EXPECT_EQ(item->object(), items[i].action);
        EXPECT_EQ(item->role(), QAccessible::CheckBox);
        EXPECT_EQ(item->text(QAccessible::Name), items[i].name);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_FALSE(item->state().checked);
        // Going down and coming back up must agree: the menu finds the child at the index it was
        // fetched from, and the child names this same menu as its parent.
        EXPECT_EQ(menu->indexOfChild(item), i);
        EXPECT_EQ(item->parent(), menu);
    }
    // The menu hangs from its item in 編集, as Qt's own menus do.
    QAccessibleInterface* opener = menu->parent();
    ASSERT_NE(opener, nullptr);
    // Between the two menus stands the item that opens the inner one, so the way up from the
    // mirror menu passes menuAction() before it reaches the edit menu.
    EXPECT_EQ(opener->object(), f.Mirror1->menuAction());
    EXPECT_EQ(opener->child(0), menu);
    QAccessibleInterface* edit = opener->parent();
    ASSERT_NE(edit, nullptr);
    // The opener's index among the edit menu's children has to equal the position of its action in
    // the menu's action list.
    EXPECT_EQ(edit->indexOfChild(opener), f.E1->actions().indexOf(f.Mirror1->menuAction()));

    QAccessibleInterface* leftRight = menu->child(0);
    QAccessibleActionInterface* action = leftRight->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Toggles through the interface alone, with no mouse or keyboard event, as assistive software
    // would.
    action->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(f.MirrorH1->isChecked());
    EXPECT_TRUE(f.Image2->mirrorAxes().leftRight) << "mirror drawing follows, as after a click";
    // The interface fetched before the toggle is asked again, so it must report the present state
    // and not the one it was made with.
    EXPECT_TRUE(leftRight->state().checked);
    EXPECT_FALSE(menu->child(1)->state().checked);

    // The other menus are Qt's own.
    QAccessibleInterface* transform = QAccessible::queryAccessibleInterface(f.Transform1);
    // An ordinary menu shows that the check box role is confined to check items: its first entry
    // still reads as a plain menu item.
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(transform->child(0), nullptr);
    EXPECT_EQ(transform->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(transform->child(0)->text(QAccessible::Name), QStringLiteral("左右反転(H)"));
}

} // namespace
} // namespace tesmora
