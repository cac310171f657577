#pragma once

#include "colours/colour_model.h"
#include "core/qt/dialogs.h"

#include <optional>

namespace tesmora {

// The rules behind the pen, brush and transparent-colour panels. The colours
// themselves live in the colour model; the panels only show them.
class ColourPanels {
public:
    ColourPanels(ColourModel& colours, Dialogs& dialogs) : m_colours(colours), m_dialogs(dialogs) { }

    // The colour dialog opens on the colour last confirmed in it, from
    // either panel, and on black the first time. A colour confirmed there
    // becomes the pen's or the brush's; a cancelled dialog changes nothing.
    void choosePen();
    void chooseBrush();

    // The one transparent colour, for the whole run.
    static constexpr Colour kTransparent = clOlive;

private:
    std::optional<Colour> runDialog();

    ColourModel& m_colours;
    Dialogs& m_dialogs;
    Colour m_lastChosen = clBlack;
};

} // namespace tesmora
