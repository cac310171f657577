#pragma once

#include "core/colour.h"

#include <cstddef>
#include <span>
#include <vector>

namespace tesmora::palette {

struct ColourCount {
    Colour colour = clBlack;
    std::size_t count = 0;

    friend bool operator==(const ColourCount&, const ColourCount&) = default;
};

// The distinct colours of the pixels with how many pixels have each, most
// used first. Colours used equally often keep the order in which they first
// appear (row by row from the top left, for an image's pixels), so the list
// does not reshuffle while nothing changes. Olive is counted like any other
// colour; whether to show the transparent colour is the window's choice.
std::vector<ColourCount> coloursByUse(std::span<const Colour> pixels);

} // namespace tesmora::palette
