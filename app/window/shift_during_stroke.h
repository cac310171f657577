#pragma once

#include <QObject>

#include <functional>

namespace tesmora {

// Tells of Shift going down or up, wherever the keyboard focus is: a shape
// dragged on the view follows Shift at once, without waiting for the next
// move of the pointer. The key reaches every widget it passes on its way up
// and repeats while held, so the same news may come more than once.
class ShiftDuringStroke final : public QObject {
public:
    ShiftDuringStroke(QObject& parent, std::function<void(bool held)> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> m_changed;
};

// Calls changed(held) at each press and release of Shift for as long as
// parent lives.
void followShift(QObject& parent, std::function<void(bool held)> changed);

} // namespace tesmora
