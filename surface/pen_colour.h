#pragma once

#include "core/editor_state.h"
#include "surface/canvas.h"

namespace tesmora {

// The pen colour is the image's pen; the editor state keeps a mirror of it
// that every preview and fill puts back on the pen. The two change together,
// here and nowhere else.
inline void setPenColor(EditorState& state, Surface& image, Colour c) noexcept
{
    image.pen.color = c;
    state.pen_color = c;
}

} // namespace tesmora
