#include "app/window/keyboard_cursor.h"

#include "app/window/immediate_repaint.h"
#include "app/window/tform1.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>

#include <algorithm>
#include <optional>
#include <utility>

namespace tesmora {

const QPointingDevice& KeyboardCursor::device()
{
    static const QPointingDevice keys(QStringLiteral("tesmora keyboard cursor"), 1, QInputDevice::DeviceType::Mouse,
        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
    return keys;
}

void KeyboardCursor::keyDown(QKeyEvent* event)
{
    const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? 4 : 1;
    // Ctrl and an arrow move the selected pixels, a pixel at a time.
    if (event->modifiers() == Qt::ControlModifier && m_heldButton == Qt::NoButton) {
        const std::optional<QPoint> nudge = event->key() == Qt::Key_Left ? QPoint(-1, 0)
            : event->key() == Qt::Key_Right                              ? QPoint(1, 0)
            : event->key() == Qt::Key_Up                                 ? QPoint(0, -1)
            : event->key() == Qt::Key_Down                               ? QPoint(0, 1)
                                                                         : std::optional<QPoint>();
        if (nudge) {
            m_form.nudgeSelection(*nudge);
            event->accept();
            return;
        }
    }
    // While a piece floats, Return puts it down and Escape ends the
    // selection too.
    if (m_heldButton == Qt::NoButton && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_form.document().floating()) {
        m_form.putDownSelection();
        event->accept();
        return;
    }
    if (m_heldButton == Qt::NoButton && event->key() == Qt::Key_Escape && !m_form.document().selection().empty()) {
        m_form.Deselect1Click();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: move({-step, 0}); break;
    case Qt::Key_Right: move({step, 0}); break;
    case Qt::Key_Up: move({0, -step}); break;
    case Qt::Key_Down: move({0, step}); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->isAutoRepeat())
            break;
        if (event->key() != Qt::Key_Space && event->modifiers().testFlag(Qt::ShiftModifier) &&
            (m_form.currentTool() == Tool::flood || m_form.currentTool() == Tool::colorsel) &&
            m_heldButton == Qt::NoButton) {
            // Shift+Return is Shift + click for the flood fill, which
            // replaces a colour; Shift+Space stays the right button.
            space(Qt::LeftButton, Qt::ShiftModifier);
            break;
        }
        space(event->modifiers().testFlag(Qt::ShiftModifier) ? Qt::RightButton : Qt::LeftButton);
        break;
    case Qt::Key_Escape:
        // Ends a shape where it is, as a release there would.
        if (m_heldButton != Qt::NoButton)
            space(m_heldButton);
        break;
    default: return;
    }
    event->accept();
}

void KeyboardCursor::move(QPoint step)
{
    ImageView& view = *m_form.Image2;
    const QPoint cell = view.keyCursor() ? m_cell + step : m_cell;
    m_cell = {std::clamp(cell.x(), 0, kImageSize - 1), std::clamp(cell.y(), 0, kImageSize - 1)};
    view.setKeyCursor(m_cell);
    send(QEvent::MouseMove, Qt::NoButton);
    // With a selection, the cursor's place and the selection are read together.
    QString said = QStringLiteral("X:%1,Y:%2").arg(m_cell.x()).arg(m_cell.y());
    if (!m_form.document().selection().empty())
        said += QLatin1Char(' ') + m_form.selectionSaid();
    view.setAccessibleDescription(said);
    m_repaint.repaintNow();
}

void KeyboardCursor::space(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!m_form.Image2->keyCursor()) {
        // The first key shows the cursor where it was last left.
        move({0, 0});
    }
    if (m_heldButton != Qt::NoButton) {
        const Qt::MouseButton held = std::exchange(m_heldButton, Qt::NoButton);
        send(QEvent::MouseButtonRelease, held);
    } else {
        send(QEvent::MouseButtonPress, button, modifiers);
        // A shape follows the arrows until the next Space; the pen clicks,
        // and the flood fill and the picker never start a stroke.
        if (m_form.document().drawing() && m_form.currentTool() != Tool::dot && m_form.currentTool() != Tool::colorsel)
            m_heldButton = button;
        else
            send(QEvent::MouseButtonRelease, button);
    }
    m_repaint.repaintNow();
}

void KeyboardCursor::send(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(m_cell.x() * kZoom + kZoom / 2, m_cell.y() * kZoom + kZoom / 2);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
        : type == QEvent::MouseMove                                ? Qt::MouseButtons(m_heldButton)
                                                                   : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent event(type, at, m_form.Image2->mapToGlobal(at), button, held, modifiers, &device());
    switch (type) {
    case QEvent::MouseButtonPress: m_form.Image2MouseDown(&event); break;
    case QEvent::MouseButtonRelease: m_form.Image2MouseUp(&event); break;
    default: m_form.Image2MouseMove(&event); break;
    }
}

} // namespace tesmora
