/*
 * Supplies the square constraint, the dotted preview and the final shape of a rectangle stroke.
 */
#include "tools/rectangle_tool.h"

#include "tools/shape_constraints.h"

namespace tesmora {

// From (0, 0), a pointer at (5, -3) gives (3, -3).
Point RectangleTool::constrained(Point start, Point pixel) const noexcept { return squareCorner(start, pixel); }

void RectangleTool::drawPreview(Painter& painter, Point start, Point corner) const
{
    painter.focusRectangle(start, corner);
}

void RectangleTool::drawFinal(Painter& painter, const Stroke& stroke, Point released) const
{
    painter.rectangle(stroke.start, released, m_fill);
}

} // namespace tesmora
