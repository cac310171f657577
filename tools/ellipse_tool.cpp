#include "tools/ellipse_tool.h"

#include "tools/shape_constraints.h"

namespace tesmora {

Point EllipseTool::constrained(Point start, Point pixel) const noexcept { return squareCorner(start, pixel); }

void EllipseTool::drawPreview(Painter& painter, Point start, Point corner) const
{
    painter.ellipse(start, corner, FillMode::Outline);
}

void EllipseTool::erasePreviews(Painter& painter, const Stroke& stroke, Point released) const
{
    // The first move had no preview to take away and drew the ellipse of the
    // one-pixel box at the press corner instead; this cancels it.
    drawPreview(painter, stroke.start, stroke.start);
    // The final ellipse covers the last preview when it has the same box:
    // always for the filled one, which takes its box from the last move,
    // but the outline takes the release's.
    if (m_fill == FillMode::Outline && released != stroke.last)
        drawPreview(painter, stroke.start, stroke.last);
}

void EllipseTool::drawFinal(Painter& painter, const Stroke& stroke, Point released) const
{
    switch (m_fill) {
    case FillMode::Outline: painter.ellipse(stroke.start, released, FillMode::Outline); break;
    case FillMode::Filled:
        // The box of the last move, so that it covers the last preview
        // exactly.
        painter.ellipse(stroke.start, stroke.last, FillMode::Filled);
        break;
    }
}

} // namespace tesmora
