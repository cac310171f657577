#pragma once

#include <QObject>

class QApplication;

namespace tesmora {

// On a scaled screen the pointer sits between logical pixels, and Qt 6.4
// rounds that position both to pick the widget under it and to give the
// widget its coordinates: a press on the last screen pixel of a magnified
// cell would land on the next cell, or miss the view at its outer edge. This
// hands every window the logical pixel the pointer is inside instead, before
// the toolkit routes the event, so presses, moves and releases agree with
// what the screen shows under the pointer.
class ExactPointer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QEvent* m_resent = nullptr;
};

// Watches the pointer events of every window of the application.
void keepPointerExact(QApplication& app);

} // namespace tesmora
