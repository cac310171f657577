/*
 * Asks for a colour and hands a confirmed one to the colour model, which tells its listeners.
 */
#include "colours/qt/colour_panels.h"

namespace tesmora {

std::optional<Colour> ColourPanels::runDialog()
{
    const std::optional<Colour> chosen = m_dialogs.chooseColour(m_lastChosen);
    if (chosen)
        m_lastChosen = *chosen;
    return chosen;
}

void ColourPanels::choosePen()
{
    // Passed on even if unchanged, since the model still counts it as used.
    if (const std::optional<Colour> c = runDialog())
        m_colours.setPen(*c);
}

void ColourPanels::chooseBrush()
{
    if (const std::optional<Colour> c = runDialog())
        m_colours.setBrush(*c);
}

} // namespace tesmora
