// The window without a mouse: keys for the tools, Tab between the controls,
// the keyboard cursor on the magnified view and Space on the colour panels.
#include "app/window/keyboard_cursor.h"
#include "app/window/pressed_shortcuts.h"
#include "app/window/shift_during_stroke.h"
#include "app/window/tform1.h"
#include "tools/tool_table.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QToolButton>

#include <iterator>

namespace tesmora {

void TForm1::setUpKeyboard()
{
    // The digits choose the tools, as a click does.
    for (const ToolFacts& t : toolTable()) {
        QAbstractButton* b = m_toolGroup->button(static_cast<int>(t.tool));
        auto* key = new QAction(this);
        key->setObjectName(b->objectName() + QStringLiteral("Key"));
        key->setShortcut(QKeySequence(Qt::Key_0 + t.key));
        connect(key, &QAction::triggered, b, &QAbstractButton::click);
        m_toolKeys.append(key);
    }
    addActions(m_toolKeys);
    runCommandsByPressedKeys(*this);
    // Shift holds a shape under way to its clean form, pressed or let go
    // mid-drag as well as held at the press.
    followShift(*this, [this](bool held) {
        if (m_document.drawing())
            m_document.shiftChanged(currentTool(), held);
    });

    // Tab goes from the view to the tools and the colours; a click on a tool
    // or a colour keeps the focus where it was.
    Image2->setFocusPolicy(Qt::StrongFocus);
    for (QAbstractButton* b : m_toolGroup->buttons())
        b->setFocusPolicy(Qt::TabFocus);
    for (Panel* p : {pencolor, brushcolor, transcolor})
        p->setFocusPolicy(Qt::TabFocus);
    QWidget* order[] = {Image2, dot, line, rects, fillrects, en, fillen, flood, spoite, rectsel, colorsel, pencolor,
        brushcolor, transcolor};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    m_keyCursor = std::make_unique<KeyboardCursor>(*this, *m_repaint);
    connect(Image2, &ImageView::keyPressed, this, &TForm1::Image2KeyDown);
    connect(pencolor, &Panel::spacePressed, this, &TForm1::pencolorSpace);
    connect(brushcolor, &Panel::spacePressed, this, &TForm1::brushcolorSpace);
    connect(transcolor, &Panel::spacePressed, this, &TForm1::transcolorSpace);
}

void TForm1::Image2KeyDown(QKeyEvent* event) { m_keyCursor->keyDown(event); }

void TForm1::pencolorSpace(Qt::KeyboardModifiers) { pencolorClick(); }
void TForm1::brushcolorSpace(Qt::KeyboardModifiers) { brushcolorClick(); }

void TForm1::transcolorSpace(Qt::KeyboardModifiers modifiers)
{
    // As a press and its release with the left button, or the right with Shift.
    const Qt::MouseButton button = modifiers.testFlag(Qt::ShiftModifier) ? Qt::RightButton : Qt::LeftButton;
    const QPointF at = transcolor->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, transcolor->mapToGlobal(at), button, button, Qt::NoModifier);
    transcolorMouseDown(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, transcolor->mapToGlobal(at), button, {}, Qt::NoModifier);
    transcolorMouseUp(&release);
}

} // namespace tesmora
