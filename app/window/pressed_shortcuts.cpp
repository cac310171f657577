#include "app/window/pressed_shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace tesmora {

namespace {

// The keys a tool window keeps whatever the main window's commands: its
// lists move with the arrows and the paging keys (with Ctrl or Shift too),
// Space chooses a swatch, Return a step, and Escape closes the window.
bool keptByToolWindows(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape: return true;
    default: return false;
    }
}

} // namespace

PressedShortcuts::PressedShortcuts(QWidget& window) : QObject(&window), m_window(window) { }

bool PressedShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QAction* command = commandFor(watched, *key);
    if (!command)
        return false;
    // The override is asked first; accepted, the toolkit leaves its shortcut
    // matching aside and delivers the key press, which runs the command.
    key->accept();
    if (type == QEvent::KeyPress)
        command->trigger();
    return true;
}

QAction* PressedShortcuts::commandFor(const QObject* receiver, const QKeyEvent& key) const
{
    // Only keys for the window itself and its tool windows: a dialog or a
    // menu it opened has its own keys, and its text fields their own Ctrl+C
    // and Ctrl+V.
    if (!receiver->isWidgetType())
        return nullptr;
    const QWidget& window = *static_cast<const QWidget*>(receiver)->window();
    if (&window != &m_window && !(isToolWindow(window) && !keptByToolWindows(key)))
        return nullptr;
    // key() and modifiers() were translated when the key was pressed.
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction*> actions = m_window.findChildren<QAction*>();
    for (QAction* action : actions) {
        if (action->isEnabled() && action->shortcuts().contains(pressed))
            return action;
    }
    return nullptr;
}

bool PressedShortcuts::isToolWindow(const QWidget& window) const
{
    // A dialog is a Qt::Dialog and a menu a Qt::Popup; the tool windows are
    // plain windows with the main window as their parent.
    const QWidget* parent = window.parentWidget();
    return window.windowType() == Qt::Window && parent && parent->window() == &m_window;
}

void runCommandsByPressedKeys(QWidget& window) { qApp->installEventFilter(new PressedShortcuts(window)); }

} // namespace tesmora
