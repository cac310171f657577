#pragma once

#include "colours/colour_listener.h"
#include "core/colour.h"
#include "palette/recent_colours.h"

#include <vector>

namespace tesmora {

// The one owner of the pen and brush colours and of the recent colours.
// Whatever sets a colour (the colour dialog, the picker, 透過色, ﾊﾟﾚｯﾄ) sets
// it here; whatever shows or draws with one hears it from here, so no
// colour is ever read back from the place that shows it.
class ColourModel {
public:
    // The colours the editor starts with.
    static constexpr Colour kStartPen = clBlack;
    static constexpr Colour kStartBrush = clWhite;

    ColourModel() = default;
    ColourModel(const ColourModel&) = delete;
    ColourModel& operator=(const ColourModel&) = delete;

    Colour pen() const noexcept { return m_pen; }
    Colour brush() const noexcept { return m_brush; }
    const palette::RecentColours& recent() const noexcept { return m_recent; }

    // The colour becomes the pen's or the brush's and the newest of the
    // recent colours. Chosen again, a colour that is already the pen's
    // still moves to the front of the recent colours; one that is already
    // at their front changes nothing there.
    void setPen(Colour colour);
    void setBrush(Colour colour);
    // The recent colours kept from an earlier run take the place of these;
    // the pen and brush stay as they are.
    void restoreRecent(const palette::RecentColours& recent);

    // The listener is told the colours as they are now, so that it shows
    // them from the start, and then every change until it is removed.
    void addListener(ColourListener& listener);
    void removeListener(ColourListener& listener);

private:
    void used(Colour colour);

    Colour m_pen = kStartPen;
    Colour m_brush = kStartBrush;
    palette::RecentColours m_recent;
    std::vector<ColourListener*> m_listeners;
};

} // namespace tesmora
