#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tesmora {

// Where a window of frame size `size` first opens beside the main window,
// whose frame is `main`: below it, else above it, else at its left, each
// place kept within `room` (the screen's available area) and also tried
// moved to the left of each of `others` (the main window's other windows,
// such as the history at its right). The first place that covers neither
// the main window nor any of the others is taken; failing that, the first
// that covers none of the others, since the main window is there to be
// drawn in and they are not; failing that, below the main window.
QPoint placeBeside(const QRect& main, QSize size, const QList<QRect>& others, const QRect& room);

// The frames of the main window's other windows on screen: the windows
// shown beside it but window itself.
QList<QRect> otherWindowsThan(const QWidget& window);

} // namespace tesmora
