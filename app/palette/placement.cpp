/*
 * Lists candidate corners for a window in order of preference, moves each inside the room, then
 * takes the first that passes the overlap tests. The tests come after the move because it can push
 * a place back over the main window. otherWindowsThan() gathers the frames of sibling windows in
 * the form placeBeside() takes them.
 */
#include "app/palette/placement.h"

#include <QWidget>

#include <algorithm>

namespace tesmora {

namespace {

// Between the window and the one it is placed beside.
constexpr int kGap = 8;

QPoint within(QPoint at, QSize size, const QRect& room)
{
    if (!room.isValid())
        return at;
    // QRect::right() is left + width - 1, hence the + 1. The max comes last, so a window too large
    // for the room keeps its top left corner inside: in a room from 0 to 999, a width of 1200
    // gives -200, then 0.
    return {std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())),
        std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height()))};
}

bool coversAny(const QRect& window, const QList<QRect>& others)
{
    return std::any_of(others.begin(), others.end(), [&](const QRect& other) { return window.intersects(other); });
}

} // namespace

QPoint placeBeside(const QRect& main, QSize size, const QList<QRect>& others, const QRect& room)
{
    QList<QPoint> places;
    for (const int y : {main.bottom() + 1 + kGap, main.top() - kGap - size.height()}) {
        places << QPoint(main.left(), y);
        for (const QRect& other : others)
            places << QPoint(other.left() - kGap - size.width(), y);
    }
    places << QPoint(main.left() - kGap - size.width(), main.top());
    for (QPoint& at : places)
        at = within(at, size, room);

    for (const QPoint& at : places) {
        const QRect window(at, size);
        if (!window.intersects(main) && !coversAny(window, others))
            return at;
    }
    for (const QPoint& at : places) {
        if (!coversAny(QRect(at, size), others))
            return at;
    }
    return places.front();
}

QList<QRect> otherWindowsThan(const QWidget& window)
{
    QList<QRect> others;
    const QWidget* main = window.parentWidget();
    if (!main)
        return others;
    for (const QWidget* w : main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != &window && w->isWindow() && w->isVisible())
            others << w->frameGeometry();
    }
    return others;
}

} // namespace tesmora
