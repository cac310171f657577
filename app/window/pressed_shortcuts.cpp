#include "app/window/pressed_shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace tesmora {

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
    // Only keys for the window itself: a dialog or a menu it opened has its
    // own keys, and its text fields their own Ctrl+C and Ctrl+V.
    if (!receiver->isWidgetType() || static_cast<const QWidget*>(receiver)->window() != &m_window)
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

void runCommandsByPressedKeys(QWidget& window) { qApp->installEventFilter(new PressedShortcuts(window)); }

} // namespace tesmora
