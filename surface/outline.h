#pragma once

#include "core/colour.h"

#include <span>
#include <vector>

namespace tesmora {

// Which pixels around a pixel touch it: the four across its edges, or those
// and the four across its corners.
enum class Neighbourhood { Four, Eight };

// The square image of side size, given row by row, with an outline drawn
// round what is on it: every olive (transparent) pixel that touches a pixel
// of another colour becomes the pen colour. Only the image as it was decides,
// so the new outline does not grow outlines of its own. The image's edges
// are not pixels: nothing wraps round to the other side. Pixels that are not
// size x size of them are returned as they are.
std::vector<Colour> outlined(std::span<const Colour> pixels, int size, Colour pen, Neighbourhood neighbourhood);

// The same, changing only the pixels the mask allows, as a selection does;
// the pixels outside it still count as neighbours. A mask without exactly
// one flag for each pixel changes nothing.
std::vector<Colour> outlined(
    std::span<const Colour> pixels, int size, Colour pen, Neighbourhood neighbourhood, std::span<const bool> allowed);

} // namespace tesmora
