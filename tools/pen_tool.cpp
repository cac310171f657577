#include "tools/pen_tool.h"

namespace tesmora {

PressOutcome PenTool::onMouseDown(ToolContext& context, MouseButton button, Point pixel) const
{
    if (button != MouseButton::Left)
        return {};
    const PressOutcome outcome = beginStroke(context, pixel);
    // The view shows this pixel at the next move or at the release.
    if (context.pixelPerfect)
        apply(context, context.pixelPerfect->add(pixel));
    else
        context.painter.dot(pixel);
    return outcome;
}

void PenTool::onMouseMove(ToolContext& context, Point pixel) const
{
    if (!context.state.drawing) {
        ToolBehaviour::onMouseMove(context, pixel);
        return;
    }
    segmentTo(context, pixel);
    context.surfaces.copy_bmp("copy");
}

void PenTool::onMouseUp(ToolContext& context, Point pixel) const
{
    if (!context.state.drawing)
        return;
    segmentTo(context, pixel);
    context.state.drawing = false;
    context.surfaces.copy_bmp("copy");
}

void PenTool::segmentTo(ToolContext& context, Point pixel)
{
    // Each segment runs from the last pixel to the one under the pointer,
    // both painted, so the trail passes through every pointer position
    // without a gap whichever way and however fast the pointer goes.
    const Point from = context.stroke().last;
    context.setLast(pixel);
    context.painter.useInk(Ink::Pen);
    if (context.pixelPerfect) {
        for (const PixelPerfectStep& step : context.pixelPerfect->addSegment(from, pixel))
            apply(context, step);
        return;
    }
    context.painter.line(from, pixel);
    context.painter.dot(pixel);
}

void PenTool::apply(ToolContext& context, const PixelPerfectStep& step)
{
    if (step.restore)
        context.painter.restore(step.restore->at, context.pixelPerfect->before());
    if (step.paint)
        context.painter.dot(*step.paint);
}

} // namespace tesmora
