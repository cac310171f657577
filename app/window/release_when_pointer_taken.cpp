/*
 * Filters the whole application's events, keeping in m_held the buttons pressed on one view, and
 * sends that view the releases it would miss. The view's mouse events update this state before the
 * view gets them. A popup being shown releases every held button, a move only those it no longer
 * reports. The events themselves go on unchanged.
 */
#include "app/window/release_when_pointer_taken.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tesmora {

ReleaseWhenPointerTaken::ReleaseWhenPointerTaken(QWidget& view) : QObject(&view), m_view(view) { }

bool ReleaseWhenPointerTaken::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched == &m_view)
            viewEvent(*static_cast<QMouseEvent*>(event));
        break;
    case QEvent::Show:
        // The popup takes the pointer as it opens.
        if (m_held != Qt::NoButton && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
            release(m_held);
        break;
    default: break;
    }
    return false;
}

void ReleaseWhenPointerTaken::viewEvent(const QMouseEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: m_held |= event.button(); break;
    case QEvent::MouseButtonRelease: m_held &= ~event.button(); break;
    default:
        // A button the view saw pressed that is up now was released where
        // the view could not see it.
        if (const Qt::MouseButtons lost = m_held & ~event.buttons(); lost != Qt::NoButton)
            release(lost);
        break;
    }
    // Set last, so a release sent because of a move lands on the point before that move.
    m_last = event.position();
}

void ReleaseWhenPointerTaken::release(Qt::MouseButtons buttons)
{
    // Cleared before sending, since each sent release passes this filter again and carries m_held
    // as its buttons(). With left and right held and left lost, the view gets a left release with
    // right still down.
    m_held &= ~buttons;
    for (quint32 bit = Qt::LeftButton; bit <= Qt::MaxMouseButton; bit <<= 1) {
        const auto button = static_cast<Qt::MouseButton>(bit);
        if (!buttons.testFlag(button))
            continue;
        QMouseEvent up(QEvent::MouseButtonRelease, m_last, m_view.mapToGlobal(m_last), button, m_held, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_view, &up);
    }
}

void releaseWhenPointerTaken(QWidget& view) { qApp->installEventFilter(new ReleaseWhenPointerTaken(view)); }

} // namespace tesmora
