#pragma once

#include "surface/canvas.h"
#include "surface/selection_outline.h"
#include "tools/mirror.h"

#include <QImage>
#include <QLine>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

namespace tesmora {

// Shows a surface at one screen pixel per surface pixel, never smoothed, and
// forwards the pointer. While a button is held it keeps the pointer, so moves
// and the release arrive from outside the view too.
class ImageView final : public QWidget {
    Q_OBJECT
public:
    ImageView(const Surface& surface, QWidget* parent);

    // Takes in what changed on the surface and returns the box of pixels
    // that need repainting, empty when nothing changed. The caller repaints
    // them: update(), or picture() painted at once with paintIntoBackingStore().
    QRect takeSurfaceChanges();
    // The same when the caller knows that nothing outside these boxes
    // changed, so the rest of the surface is not even looked at.
    QRect takeSurfaceChanges(std::span<const QRect> areas);
    // What the view paints, stretched over the whole view.
    const QImage& picture() const { return m_shown; }

    // The keyboard cursor: a frame around one image pixel of a magnified
    // view, drawn over the picture on screen only, never into a surface.
    // None while the pointer is in use.
    void setKeyCursor(std::optional<QPoint> cell);
    std::optional<QPoint> keyCursor() const { return m_keyCursor; }
    // The view pixels the cursor's frame covers; empty without a cursor.
    QRect keyCursorArea() const;

    // The axes of mirror drawing, on a magnified view: dashed lines on the
    // grid line between the middle columns or rows, drawn over the picture
    // on screen only, never into a surface.
    void setMirrorAxes(Mirror axes);
    Mirror mirrorAxes() const { return m_axes; }
    // The selection's outline, on a magnified view: black dashes on white
    // along the grid lines around the selected pixels, drawn over the
    // picture on screen only, never into a surface.
    void setSelectionOutline(const Outline& outline);

    // Whether area holds any of what is drawn over the picture (the
    // keyboard cursor, the axes, the selection's outline): such an area is
    // painted by the view's own paint event, never straight from picture().
    bool overlayCrosses(const QRect& area) const;

    // The image pixel a pointer position on the magnified view is in: the
    // view pixel it is inside, divided by the zoom. The windows already hand
    // over whole pixels (app/platform/exact_pointer.h); an event sent from
    // elsewhere may still carry a fraction.
    static Point imagePixelAt(QPointF position) noexcept;

signals:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void keyPressed(QKeyEvent* event);
    // The focus came by Tab (true) or went (false): the view has no room for
    // a frame of its own, so its panel shows one.
    void keyboardFocusChanged(bool focused);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void convert(const QRect& area);
    // The view pixels each axis covers; empty for an axis that is off.
    QRect leftRightAxisArea() const;
    QRect topBottomAxisArea() const;

    const Surface& m_surface;
    QImage m_shown;
    // The surface pixels as last taken in by the comparing takeSurfaceChanges().
    std::vector<Colour> m_taken;
    std::optional<QPoint> m_keyCursor;
    Mirror m_axes;
    // The outline's lines in view pixels, and the area they cover.
    std::vector<QLine> m_outline;
    QRegion m_outlineArea;
};

} // namespace tesmora
