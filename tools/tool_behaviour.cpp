#include "tools/tool_behaviour.h"

#include "tools/tool_table.h"

namespace tesmora {

std::string_view ToolBehaviour::name() const noexcept { return toolName(tool()); }

PressOutcome ToolBehaviour::beginStroke(ToolContext& context, Point pixel)
{
    EditorState& state = context.state;
    state.start_x = state.last_x = pixel.x;
    state.start_y = state.last_y = pixel.y;
    state.drawing = true;
    return {PickEffect::None, Modification::Modified};
}

PressOutcome ToolBehaviour::onMouseDown(ToolContext& context, MouseButton button, Point pixel) const
{
    if (button != MouseButton::Left)
        return {};
    return beginStroke(context, pixel);
}

Point ToolBehaviour::constrained(Point, Point pixel) const noexcept { return pixel; }

Point ToolBehaviour::cornerFor(const ToolContext& context, Point start, Point pixel) const noexcept
{
    return context.constraint == ShapeConstraint::Constrained ? constrained(start, pixel) : pixel;
}

void ToolBehaviour::onMouseMove(ToolContext& context, Point pixel) const
{
    if (!context.state.drawing) {
        context.setLast(pixel);
        context.repaintNow();
        return;
    }
    // The first figure takes away the previous preview, the second draws
    // the one for the pointer's new place. The corner drawn is remembered
    // rather than the pointer, so that the preview is taken away exactly
    // even when the constraint changes before the next move.
    const Stroke stroke = context.stroke();
    const Point corner = cornerFor(context, stroke.start, pixel);
    context.painter.useInk(Ink::Preview);
    drawPreview(context.painter, stroke.start, stroke.last);
    drawPreview(context.painter, stroke.start, corner);
    context.surfaces.copy_bmp("copy");
    context.setLast(corner);
    context.repaintNow();
}

void ToolBehaviour::onMouseUp(ToolContext& context, Point pixel) const
{
    if (!context.state.drawing)
        return;
    const Stroke stroke = context.stroke();
    const Point released = cornerFor(context, stroke.start, pixel);
    context.painter.useInk(Ink::Preview);
    erasePreviews(context.painter, stroke, released);
    context.painter.useInk(Ink::Pen);
    drawFinal(context.painter, stroke, released);
    context.surfaces.copy_bmp("copy");
    context.state.drawing = false;
}

void ToolBehaviour::drawPreview(Painter&, Point, Point) const { }

void ToolBehaviour::erasePreviews(Painter& painter, const Stroke& stroke, Point) const
{
    drawPreview(painter, stroke.start, stroke.last);
}

void ToolBehaviour::drawFinal(Painter&, const Stroke&, Point) const { }

} // namespace tesmora
