#pragma once

#include "core/editor_state.h"
#include "core/tool.h"
#include "surface/canvas.h"
#include "surface/surfaces.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace tesmora {

// What a press changed outside the image, for the window to show.
enum class PickEffect { None, Pen, Brush };

// Press, move and release on the magnified view. Strokes preview their shape
// in XOR on the document itself and draw it for good on release; flood fill
// and the picker act on the press alone.
class ToolHandlers {
public:
    ToolHandlers(EditorState& state, Surfaces& surfaces) : m_state(state), m_surfaces(surfaces) { }

    // viewX, viewY are coordinates in the magnified view, and may lie outside
    // it while a button is held.
    PickEffect press(Tool tool, MouseButton button, int viewX, int viewY);
    // The caller has already shown the pixel under the pointer; this draws
    // the stroke or its preview and repaints.
    void move(Tool tool, int viewX, int viewY);
    void release(Tool tool, int viewX, int viewY);

    // Set by the window: called when a press draws on the image, the first
    // press of a stroke or a fill, even one that changes no pixel. The image
    // counts as modified from then on.
    std::function<void()> drawnOn;

private:
    void floodFill(Point pixel);
    PickEffect pick(MouseButton button, Point pixel);
    void penSegmentTo(Point pixel);
    // The preview of a shape tool for the box from the press corner to
    // corner, drawn with the current pen: once drawn in XOR it shows, drawn
    // again it is gone.
    void previewFigure(Tool tool, Point corner);
    // The finished shape for the pointer released on pixel, in copy mode.
    void finalShape(Tool tool, Point pixel);
    void xorPreviewPen();
    void copyPen();
    Point start() const noexcept { return {m_state.start_x, m_state.start_y}; }
    Point last() const noexcept { return {m_state.last_x, m_state.last_y}; }

    EditorState& m_state;
    Surfaces& m_surfaces;
};

} // namespace tesmora
