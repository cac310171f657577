#include "tools/flood_fill_tool.h"

#include "surface/pen_colour.h"

namespace tesmora {

PressOutcome FloodFillTool::onMouseDown(ToolContext& context, MouseButton button, Point pixel) const
{
    if (button != MouseButton::Left)
        return {};
    context.painter.floodFill(pixel);
    // The fill painted with the pen as it stands; the editor's pen colour
    // is that pen's from now on.
    Surface& image = context.surfaces.Image1;
    setPenColor(context.state, image, image.pen.color);
    context.surfaces.copy_bmp("copy");
    return {PickEffect::None, Modification::Modified};
}

} // namespace tesmora
