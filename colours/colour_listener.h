#pragma once

#include "core/colour.h"
#include "palette/recent_colours.h"

namespace tesmora {

// Hears the colours of a ColourModel: each change once, in the order it
// happened, and never a colour set to the value it already had. A listener
// hears only what it overrides.
class ColourListener {
public:
    virtual void penColourChanged(Colour) { }
    virtual void brushColourChanged(Colour) { }
    virtual void recentColoursChanged(const palette::RecentColours&) { }

protected:
    ~ColourListener() = default;
};

} // namespace tesmora
