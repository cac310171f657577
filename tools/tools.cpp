#include "tools/tools.h"

#include "tools/tool_behaviours.h"

namespace tesmora {

namespace {

Point imagePixel(int viewX, int viewY) noexcept { return {viewToImage(viewX), viewToImage(viewY)}; }

} // namespace

ToolHandlers::ToolHandlers(EditorState& state, Surfaces& surfaces) noexcept :
    m_state(state), m_surfaces(surfaces), m_imagePainter(surfaces.Image1, state), m_painter(m_imagePainter)
{
}

ToolHandlers::ToolHandlers(EditorState& state, Surfaces& surfaces, Painter& painter) noexcept :
    m_state(state), m_surfaces(surfaces), m_imagePainter(surfaces.Image1, state), m_painter(painter)
{
}

PressOutcome ToolHandlers::press(Tool tool, MouseButton button, int viewX, int viewY)
{
    ToolContext c = context();
    return toolBehaviour(tool).onMouseDown(c, button, imagePixel(viewX, viewY));
}

void ToolHandlers::move(Tool tool, int viewX, int viewY)
{
    ToolContext c = context();
    toolBehaviour(tool).onMouseMove(c, imagePixel(viewX, viewY));
}

void ToolHandlers::release(Tool tool, int viewX, int viewY)
{
    ToolContext c = context();
    toolBehaviour(tool).onMouseUp(c, imagePixel(viewX, viewY));
}

} // namespace tesmora
