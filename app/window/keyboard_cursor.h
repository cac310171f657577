#pragma once

#include <QEvent>
#include <QPoint>

class QKeyEvent;
class QPointingDevice;

namespace tesmora {

class ImmediateRepaint;
class TForm1;

// Drawing on the magnified view without a mouse: a cursor on one image
// pixel that the arrows move, and Space (or Return) that presses the left
// button there, with Shift the right. Each key becomes the pointer event it
// stands for and goes to the window's own handlers, so keys draw exactly as
// the mouse does.
class KeyboardCursor {
public:
    KeyboardCursor(TForm1& form, ImmediateRepaint& repaint) : m_form(form), m_repaint(repaint) { }

    void keyDown(QKeyEvent* event);

    // The device the cursor's pointer events come from, so the window can
    // tell them from the mouse's: a selection made by keys never drags.
    static const QPointingDevice& device();

private:
    // Moves the cursor by a step in image pixels, as a pointer move to the
    // new cell would move it.
    void move(QPoint step);
    void space(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Sends a pointer event at the cursor's cell centre through the view's
    // mouse handlers.
    void send(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    TForm1& m_form;
    ImmediateRepaint& m_repaint;
    // The cursor's cell; it stays where it was while hidden.
    QPoint m_cell;
    // The button a stroke begun by the keyboard holds until its second Space.
    Qt::MouseButton m_heldButton = Qt::NoButton;
};

} // namespace tesmora
