/*
 * Checks the window and each area while gathering the region to repaint, then draws the pictures
 * in a single paint and flushes that region to the screen. Drawing starts only when all checks
 * have passed, so the caller can fall back on a full false return.
 */
#include "app/platform/backing_store_paint.h"

#include <QBackingStore>
#include <QPainter>
#include <QRegion>
#include <QVarLengthArray>
#include <QWidget>
#include <QWindow>

namespace tesmora {

bool paintIntoBackingStore(QWidget* window, std::span<const BackingStoreArea> areas)
{
    QBackingStore* store = window->backingStore();
    QWindow* handle = window->windowHandle();
    if (!store || !handle || !window->isVisible() || !handle->isExposed() || store->size() != window->size())
        return false;
    QRegion region;
    QVarLengthArray<QPoint, 8> origins;
    for (const BackingStoreArea& a : areas) {
        if (!a.widget->isVisible() || !a.widget->updatesEnabled() || a.widget->window() != window)
            return false;
        // One origin is kept for each area, in the same order, so a single index serves both
        // below.
        origins.append(a.widget->mapTo(window, QPoint(0, 0)));
        region += a.area.translated(origins.back());
    }
    if (region.isEmpty())
        return true;
    store->beginPaint(region);
    {
        // The inner block ends the painter before endPaint(), which must not be called while one
        // is still active on the store's device.
        QPainter p(store->paintDevice());
        // As each widget's paint event draws its picture, clipped to the area
        // to repaint, so the same device pixels come out on a scaled screen.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (qsizetype i = 0; i < origins.size(); ++i) {
            const BackingStoreArea& a = areas[static_cast<std::size_t>(i)];
            p.setClipRect(a.area.translated(origins[i]));
            p.drawImage(QRect(origins[i], a.widget->size()), *a.picture);
        }
    }
    store->endPaint();
    store->flush(region, handle);
    return true;
}

} // namespace tesmora
