#include "tools/line_tool.h"

#include "tools/shape_constraints.h"

namespace tesmora {

Point LineTool::constrained(Point start, Point pixel) const noexcept { return snapLineEnd(start, pixel); }

void LineTool::drawPreview(Painter& painter, Point start, Point corner) const { painter.line(start, corner); }

void LineTool::drawFinal(Painter& painter, const Stroke& stroke, Point released) const
{
    // A line leaves out its end pixel, so the release pixel stays as it was.
    painter.line(stroke.start, released);
}

} // namespace tesmora
