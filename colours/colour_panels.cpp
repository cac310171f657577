/*
 * Runs the colour dialog for the pen or brush and writes a confirmed colour straight to the image,
 * the pen's by way of setPenColor, which also takes the editor state.
 */
#include "colours/colour_panels.h"

#include "surface/pen_colour.h"

namespace tesmora {

std::optional<Colour> ColourPanels::runDialog()
{
    const std::optional<Colour> chosen = m_dialogs.chooseColour(m_lastChosen);
    // Cancelling leaves the remembered colour alone, so the next dialog opens on it again.
    if (chosen)
        m_lastChosen = *chosen;
    return chosen;
}

std::optional<Colour> ColourPanels::choosePen()
{
    const std::optional<Colour> c = runDialog();
    if (c)
        setPen(*c);
    return c;
}

std::optional<Colour> ColourPanels::chooseBrush()
{
    const std::optional<Colour> c = runDialog();
    if (c)
        setBrush(*c);
    return c;
}

void ColourPanels::setPen(Colour c) { setPenColor(m_state, m_image, c); }

void ColourPanels::setBrush(Colour c) { m_image.brush.color = c; }

} // namespace tesmora
