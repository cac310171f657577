#include "app/platform/exact_pointer.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

namespace tesmora {

bool ExactPointer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: break;
    default: return false;
    }
    // Only the window's own event, before it is routed: what widgets get was
    // already rounded.
    if (event == m_resent || !watched->isWindowType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF exact = mouse->scenePosition();
    const QPointF whole(std::floor(exact.x()), std::floor(exact.y()));
    if (whole == exact)
        return false;
    QMouseEvent floored(mouse->type(), whole, whole, mouse->globalPosition() - (exact - whole), mouse->button(),
        mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    floored.setTimestamp(mouse->timestamp());
    // A press may open a dialog whose own events come through here meanwhile.
    const QEvent* outer = m_resent;
    m_resent = &floored;
    QCoreApplication::sendEvent(watched, &floored);
    m_resent = outer;
    event->setAccepted(floored.isAccepted());
    return true;
}

void keepPointerExact(QApplication& app) { app.installEventFilter(new ExactPointer(&app)); }

} // namespace tesmora
