#pragma once

#include <QImage>
#include <QRect>

#include <span>

class QWidget;

namespace tesmora {

// One area of a widget to paint at once: the widget's picture stretched
// over the whole widget, clipped to the area (in widget coordinates).
struct BackingStoreArea {
    QWidget* widget = nullptr;
    QRect area;
    const QImage* picture = nullptr;
};

// Paints the areas straight into their window's backing store and shows
// them, exactly as the widgets' own paint events would paint them, without
// the cost of Qt repainting each widget. The pictures must be opaque and
// the widgets not covered by others. Returns false, having painted nothing, when the window
// cannot be painted now (hidden, not exposed, being resized); the caller
// then calls update() instead.
bool paintIntoBackingStore(QWidget* window, std::span<const BackingStoreArea> areas);

} // namespace tesmora
