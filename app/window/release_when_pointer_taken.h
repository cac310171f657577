#pragma once

#include <QObject>
#include <QPointF>

class QMouseEvent;
class QWidget;

namespace tesmora {

// Every press on the view gets its release. While a button is held, Qt
// hands the pointer to any popup that opens (a menu opened by its key or by
// a click on the menu bar, a context menu, any other popup), and the
// release then goes to the popup, never to the view: what the press began
// would go on with no button held. So when a popup opens, or a move comes
// without the button the view saw pressed, the view is sent that button's
// release where the pointer last was on it, and what the press began ends
// there as a release would end it.
class ReleaseWhenPointerTaken final : public QObject {
public:
    explicit ReleaseWhenPointerTaken(QWidget& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewEvent(const QMouseEvent& event);
    // Sends the view the release of each of buttons, which it holds no more.
    void release(Qt::MouseButtons buttons);

    QWidget& m_view;
    Qt::MouseButtons m_held;
    QPointF m_last;
};

// Watches view's presses and the application's popups for as long as view
// lives.
void releaseWhenPointerTaken(QWidget& view);

} // namespace tesmora
