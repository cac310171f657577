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

void ToolBehaviour::onMouseMove(ToolContext& context, Point pixel) const
{
    if (context.state.drawing) {
        // The first figure takes away the previous preview, the second draws
        // the one for the pointer's new place.
        const Stroke stroke = context.stroke();
        context.painter.useInk(Ink::Preview);
        drawPreview(context.painter, stroke.start, stroke.last);
        drawPreview(context.painter, stroke.start, pixel);
        context.surfaces.copy_bmp("copy");
    }
    context.setLast(pixel);
    context.repaintNow();
}

void ToolBehaviour::onMouseUp(ToolContext& context, Point pixel) const
{
    if (!context.state.drawing)
        return;
    const Stroke stroke = context.stroke();
    context.painter.useInk(Ink::Preview);
    erasePreviews(context.painter, stroke, pixel);
    context.painter.useInk(Ink::Pen);
    drawFinal(context.painter, stroke, pixel);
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
