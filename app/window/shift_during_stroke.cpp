/*
 * Filters the whole application's key events and turns those of Shift into calls of one callback,
 * true for a press and false for a release.
 */
#include "app/window/shift_during_stroke.h"

#include <QApplication>
#include <QKeyEvent>

#include <utility>

namespace tesmora {

ShiftDuringStroke::ShiftDuringStroke(QObject& parent, std::function<void(bool)> changed) :
    QObject(&parent), m_changed(std::move(changed))
{
}

bool ShiftDuringStroke::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() == Qt::Key_Shift)
        m_changed(type == QEvent::KeyPress);
    // The key goes on as it would have gone.
    return false;
}

void followShift(QObject& parent, std::function<void(bool)> changed)
{
    // The filter is a child of parent and is deleted with it; Qt drops a deleted filter by itself.
    qApp->installEventFilter(new ShiftDuringStroke(parent, std::move(changed)));
}

} // namespace tesmora
