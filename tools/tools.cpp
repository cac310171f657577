/*
 * Builds a fresh ToolContext for each mouse event and hands it to the chosen tool's behaviour.
 * Mirror and pixel-perfect stroke are settled while the state's drawing flag is clear and kept
 * while it is set; a new constraint applies at once.
 */
#include "tools/tools.h"

#include "tools/tool_behaviours.h"

namespace tesmora {

// m_mirrorPainter is built from m_painter, so m_painter must stay declared before it.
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

void ToolHandlers::setConstraint(Tool tool, ShapeConstraint constraint, Point pointer)
{
    if (constraint == m_constraint)
        return;
    m_constraint = constraint;
    const ToolBehaviour& behaviour = toolBehaviour(tool);
    if (m_state.drawing && behaviour.constrainable()) {
        // Replays a move under the new constraint. For a square from (0, 0) with the pointer at
        // (10, 4), the preview to (10, 4) gives way to one to (4, 4).
        ToolContext c = context();
        behaviour.onMouseMove(c, pointer);
    }
}

ToolContext ToolHandlers::context() noexcept
{
    // Between strokes no preview is on the image, and the painter takes up
    // the mirror chosen during the last stroke.
    if (!m_state.drawing) {
        m_mirrorPainter.forgetPreviews();
        m_mirrorPainter.setMirror(m_mirror);
    }
    PixelPerfectStroke* pixelPerfect = m_pixelPerfect ? &*m_pixelPerfect : nullptr;
    // Asks the painter's mirror, not m_mirror, which may already hold the next stroke's choice.
    if (m_mirrorPainter.mirror().any())
        return {m_state, m_surfaces, m_mirrorPainter, m_constraint, pixelPerfect};
    return {m_state, m_surfaces, m_painter, m_constraint, pixelPerfect};
}

PressOutcome ToolHandlers::press(Tool tool, MouseButton button, Point pixel)
{
    // A pen stroke that leaves no L-shaped corner begins from the image as
    // it is now.
    if (!m_state.drawing) {
        // Settled before context(), which takes the address of the stroke held here.
        m_pixelPerfect.reset();
        if (tool == Tool::dot && button == MouseButton::Left && m_penStroke == PenStroke::PixelPerfect)
            m_pixelPerfect.emplace(m_surfaces.Image1);
    }
    ToolContext c = context();
    return toolBehaviour(tool).onMouseDown(c, button, pixel);
}

void ToolHandlers::move(Tool tool, Point pixel)
{
    ToolContext c = context();
    toolBehaviour(tool).onMouseMove(c, pixel);
}

void ToolHandlers::release(Tool tool, Point pixel)
{
    ToolContext c = context();
    toolBehaviour(tool).onMouseUp(c, pixel);
    // c may point into m_pixelPerfect, so this waits until onMouseUp has returned.
    if (!m_state.drawing)
        m_pixelPerfect.reset();
}

} // namespace tesmora
