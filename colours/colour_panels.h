#pragma once

#include "core/editor_state.h"
#include "core/qt/dialogs.h"
#include "surface/canvas.h"

#include <optional>

namespace tesmora {

// The rules behind the pen, brush and transparent-colour panels. The colours
// themselves live in the document surface's pen and brush; the panels only
// show them.
class ColourPanels {
public:
    ColourPanels(EditorState& state, Surface& image, Dialogs& dialogs) :
        m_state(state), m_image(image), m_dialogs(dialogs)
    {
    }

    // The colour dialog opens on the colour last confirmed in it, from
    // either panel, and on black the first time.
    std::optional<Colour> choosePen();
    std::optional<Colour> chooseBrush();

    void setPen(Colour c);
    void setBrush(Colour c);

    // The one transparent colour, for the whole run.
    static constexpr Colour kTransparent = clOlive;

private:
    std::optional<Colour> runDialog();

    EditorState& m_state;
    Surface& m_image;
    Dialogs& m_dialogs;
    Colour m_lastChosen = clBlack;
};

} // namespace tesmora
