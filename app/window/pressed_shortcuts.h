#pragma once

#include <QObject>

class QAction;
class QKeyEvent;
class QWidget;

namespace tesmora {

// The window's commands run by the key as it was pressed. Qt matches a key
// to its shortcuts by the key's scan code, translated with the keyboard map
// in force when the event is handled rather than when the key was pressed.
// On Wayland every virtual keyboard (a remote desktop, an on-screen
// keyboard, a typing tool) brings a keyboard map of its own, where the same
// scan code may mean another key; a busy window that handles a queued
// Ctrl+V after the map of the next key has arrived would run Copy for it,
// and the clipboard would keep the image from before the paste. This takes
// the keys of the window's own commands away from that matching (their
// shortcut override is accepted) and triggers the command when the key
// press itself arrives.
//
// The window's tool windows (ﾊﾟﾚｯﾄ, 履歴: windows of its own that are
// neither dialogs nor menus) run its commands too, as an editor's tool
// windows do, except for the keys they use themselves: the arrows and the
// keys that move in a list, Space, Return, Tab and Escape. Dialogs and
// menus keep every key of theirs.
class PressedShortcuts final : public QObject {
public:
    explicit PressedShortcuts(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* commandFor(const QObject* receiver, const QKeyEvent& key) const;
    bool isToolWindow(const QWidget& window) const;

    QWidget& m_window;
};

// Has the application's key events for window go through PressedShortcuts
// for as long as window lives.
void runCommandsByPressedKeys(QWidget& window);

} // namespace tesmora
