#pragma once

#include "colours/colour_listener.h"
#include "core/editor_state.h"
#include "surface/canvas.h"

namespace tesmora {

// The drawing's working copies of the colours: the image's pen and brush,
// and the editor state's pen_color that the tools put back on the pen after
// every preview. They follow the colour model and nothing else sets them
// but the tools themselves while they draw.
class DrawingColours final : public ColourListener {
public:
    DrawingColours(EditorState& state, Surface& image) : m_state(state), m_image(image) { }

    void penColourChanged(Colour colour) override;
    void brushColourChanged(Colour colour) override;

private:
    EditorState& m_state;
    Surface& m_image;
};

} // namespace tesmora
