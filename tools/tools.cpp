#include "tools/tools.h"

#include "tools/tool_behaviours.h"

namespace tesmora {

namespace {

Point imagePixel(int viewX, int viewY) noexcept { return {viewToImage(viewX), viewToImage(viewY)}; }

} // namespace

ToolHandlers::ToolHandlers(EditorState& state, Surfaces& surfaces) :
    m_state(state), m_surfaces(surfaces), m_imagePainter(surfaces.Image1, state), m_painter(m_imagePainter),
    m_mirrorPainter(m_painter, surfaces.Image1.width(), surfaces.Image1.height())
{
}

ToolHandlers::ToolHandlers(EditorState& state, Surfaces& surfaces, Painter& painter) :
    m_state(state), m_surfaces(surfaces), m_imagePainter(surfaces.Image1, state), m_painter(painter),
    m_mirrorPainter(m_painter, surfaces.Image1.width(), surfaces.Image1.height())
{
}

void ToolHandlers::setMirror(Mirror mirror) noexcept
{
    m_mirror = mirror;
    if (!m_state.drawing)
        m_mirrorPainter.setMirror(mirror);
}

ToolContext ToolHandlers::context() noexcept
{
    // Between strokes no preview is on the image, and the painter takes up
    // the mirror chosen during the last stroke.
    if (!m_state.drawing) {
        m_mirrorPainter.forgetPreviews();
        m_mirrorPainter.setMirror(m_mirror);
    }
    if (m_mirrorPainter.mirror().any())
        return {m_state, m_surfaces, m_mirrorPainter};
    return {m_state, m_surfaces, m_painter};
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
