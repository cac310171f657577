/*
 * Reads the pressed pixel's colour once, stores it by button as pen or brush colour, and reports
 * which in the outcome.
 */
#include "tools/picker_tool.h"

#include "surface/pen_colour.h"

namespace tesmora {

PressOutcome PickerTool::onMouseDown(ToolContext& context, MouseButton button, Point pixel) const
{
    Surface& image = context.surfaces.Image1;
    const Colour picked = image.GetPixel(pixel.x, pixel.y);
    // A press outside the image reads clInvalid, which must not become a colour.
    if (picked == clInvalid)
        return {};
    switch (button) {
    case MouseButton::Left: setPenColor(context.state, image, picked); return {PickEffect::Pen, Modification::None};
    case MouseButton::Right: image.brush.color = picked; return {PickEffect::Brush, Modification::None};
    case MouseButton::Middle:
    case MouseButton::Other: break;
    }
    return {};
}

} // namespace tesmora
