/*
 * Carries each announced colour into the image, the pen's through setPenColor with the editor
 * state.
 */
#include "colours/drawing_colours.h"

#include "surface/pen_colour.h"

namespace tesmora {

void DrawingColours::penColourChanged(Colour colour) { setPenColor(m_state, m_image, colour); }

void DrawingColours::brushColourChanged(Colour colour) { m_image.brush.color = colour; }

} // namespace tesmora
