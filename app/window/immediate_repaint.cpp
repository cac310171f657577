#include "app/window/immediate_repaint.h"

#include "app/platform/backing_store_paint.h"

#include <algorithm>
#include <vector>

namespace tesmora {

void ImmediateRepaint::repaintNow()
{
    // Only the pixels that changed are repainted, and before this returns.
    // The view is told what changed by the surfaces: comparing all its
    // pixels would cost more than the drag step itself.
    const std::vector<Rect> changes = m_surfaces.takeViewChanges();
    QVarLengthArray<QRect, 64> view;
    for (const Rect& r : changes)
        view.append(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    QVarLengthArray<BackingStoreArea, 4> areas;
    if (const QRect r = m_magnified.takeSurfaceChanges({view.data(), static_cast<std::size_t>(view.size())});
        !r.isEmpty()) {
        // The backing store gets the bare picture; the keyboard cursor's
        // frame and the mirror axes are drawn only by the view's own paint
        // event.
        if (m_magnified.overlayCrosses(r))
            m_magnified.repaint(r);
        else
            areas.append({&m_magnified, r, &m_magnified.picture()});
    }
    if (const QRect r = m_image.takeSurfaceChanges(); !r.isEmpty())
        areas.append({&m_image, r, &m_image.picture()});
    for (CoordinateLabel* label : m_labelsToPaint)
        areas.append({label, label->rect(), &label->picture()});
    m_labelsToPaint.clear();
    // Painted straight into the window: Qt's repaint of each widget costs
    // several times the few pixels a drag step changes.
    if (!paintIntoBackingStore(&m_window, {areas.data(), static_cast<std::size_t>(areas.size())})) {
        for (const BackingStoreArea& a : areas)
            a.widget->update(a.area);
    }
    // A label that grew or shrank uncovers or covers what lies around it; it
    // seldom happens, so Qt repaints that part of the window as usual.
    if (!m_labelsResized.isEmpty()) {
        m_labelsParent->repaint(m_labelsResized);
        m_labelsResized = QRect();
    }
}

void ImmediateRepaint::fitToText(CoordinateLabel* label)
{
    // Sized for the text with its widest digits: in a proportional face
    // "Y:17" is narrower than "Y:24", and a label that changed its size on
    // every move would have what lies around it repainted each time. A fixed
    // size also keeps each new text from asking the parent for a new layout,
    // which it does not have.
    const QSize hint = label->steadySizeHint();
    label->setFixedSize(std::max(20, hint.width()), std::max(15, hint.height()));
}

void ImmediateRepaint::setCoordinate(CoordinateLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    const QRect before = label->geometry();
    label->setTextWithoutUpdate(text);
    fitToText(label);
    if (label->geometry() != before) {
        m_labelsResized |= before | label->geometry();
        m_labelsParent = label->parentWidget();
    } else if (!m_labelsToPaint.contains(label)) {
        m_labelsToPaint.append(label);
    }
}

} // namespace tesmora
