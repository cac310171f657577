#pragma once

#include "app/widgets/coordinate_label.h"
#include "app/widgets/image_view.h"
#include "surface/surfaces.h"

#include <QRect>
#include <QVarLengthArray>

namespace tesmora {

// Paints what a handler changed before the handler returns: only the view
// pixels that changed, and the coordinate labels that got a new text.
class ImmediateRepaint {
public:
    // magnified is told what changed by the surfaces; image compares its
    // pixels.
    ImmediateRepaint(QWidget& window, Surfaces& surfaces, ImageView& magnified, ImageView& image) :
        m_window(window), m_surfaces(surfaces), m_magnified(magnified), m_image(image)
    {
    }

    void repaintNow();
    // Gives a coordinate label its text, painted with the views by the next
    // repaintNow().
    void setCoordinate(CoordinateLabel* label, const QString& text);
    // The coordinate labels size themselves to their text, so "X:-12" is
    // read whole; they never shrink below their designed 20 x 15.
    static void fitToText(CoordinateLabel* label);

private:
    QWidget& m_window;
    Surfaces& m_surfaces;
    ImageView& m_magnified;
    ImageView& m_image;
    // Coordinate labels with a new text, painted by the next repaintNow().
    QVarLengthArray<CoordinateLabel*, 2> m_labelsToPaint;
    // Where coordinate labels changed size, in their parent's coordinates.
    QRect m_labelsResized;
    QWidget* m_labelsParent = nullptr;
};

} // namespace tesmora
