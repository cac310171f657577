#pragma once

#include "core/colour.h"
#include "surface/selection.h"

#include <span>
#include <vector>

namespace tesmora {

// The commands that move every pixel of a square image somewhere else in
// it. Each is a permutation of the pixels: nothing is lost or blended, and
// each has its inverse among them.
enum class Transform {
    FlipLeftRight, // column x goes to size - 1 - x
    FlipTopBottom, // row y goes to size - 1 - y
    RotateRight, // a quarter turn clockwise
    RotateLeft, // a quarter turn counter-clockwise
    Rotate180,
    // One pixel the named way; what leaves one edge comes in at the other.
    ShiftUp,
    ShiftDown,
    ShiftLeft,
    ShiftRight,
};

// The square image of side size, given row by row, transformed. Pixels that
// are not size x size of them are returned as they are.
std::vector<Colour> transformed(std::span<const Colour> pixels, int size, Transform transform);

// The pixels with every one of colour from, wherever it lies, made colour to.
std::vector<Colour> withColourReplaced(std::span<const Colour> pixels, Colour from, Colour to);
// The same within the selected pixels alone, of pixels that are the
// selection's image row by row; pixels of any other number are returned as
// they are.
std::vector<Colour> withColourReplaced(std::span<const Colour> pixels, Colour from, Colour to, const Selection& within);

} // namespace tesmora
