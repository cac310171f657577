#pragma once

#include "app/editor_state.h"
#include "surface/surfaces.h"

namespace tesmora {

// The eight tools, named after their buttons.
enum class Tool { dot, line, rects, fillrects, en, fillen, flood, spoite };

enum class MouseButton { Left, Right, Middle, Other };

// An image pixel is the view coordinate divided by the zoom, truncated toward
// zero: view -7..7 is pixel 0 and -15..-8 is pixel -1.
constexpr std::int32_t viewToImage(int viewCoordinate) noexcept { return viewCoordinate / Surfaces::kZoom; }

// What a press changed outside the image, for the window to show.
enum class PickEffect { None, Pen, Brush };

// Press, move and release on the magnified view. Strokes preview their shape
// in XOR on the document itself and draw it for good on release; flood fill
// and the picker act on the press alone.
class ToolHandlers {
public:
    ToolHandlers(EditorState& state, Surfaces& surfaces) : m_state(state), m_s(surfaces) { }

    // X, Y are view coordinates.
    PickEffect press(Tool tool, MouseButton button, int X, int Y);
    // The caller has already shown the pixel under the pointer; this draws
    // the stroke or its preview and repaints.
    void move(Tool tool, int X, int Y);
    void release(Tool tool, int X, int Y);

private:
    void floodFill(std::int32_t px, std::int32_t py);
    PickEffect pick(MouseButton button, std::int32_t px, std::int32_t py);
    void penSegmentTo(std::int32_t px, std::int32_t py);
    void xorPreviewPen();
    void copyPen();

    EditorState& m_state;
    Surfaces& m_s;
};

} // namespace tesmora
