#pragma once

#include "surface/canvas.h"

namespace tesmora {

// What holding Shift does to a shape's corner while it is dragged. Points
// are image pixels and may lie outside the image.

// The end of a line from start, moved to the nearest clean pixel-art line:
// horizontal, vertical, 45 degrees, or two pixels along for one across
// either way (2:1 and 1:2), in any of the sixteen directions those make.
// The direction is the one nearest by angle to the pointer's; no whole-pixel
// offset lies exactly between two of them, since every boundary between
// neighbouring directions has an irrational slope. The end is then the whole
// number of steps along that direction nearest to the pointer, of two
// equally near the farther, so the line reaches at least as far as the
// pointer along its direction. Every such end is start plus a whole number
// of steps ((1, 0), (2, 1), (1, 1) and their turns and mirrors), so a line
// drawn to it without its end pixel, as the line tool draws, is runs of
// exactly one pixel each, or of exactly two for the 2:1 and 1:2 slopes.
// A line that would end beyond the range of coordinates is shortened to the
// last whole step within it. The pointer on the start gives the start.
Point snapLineEnd(Point start, Point end) noexcept;

// The corner that makes the box from start to corner, both inside it, a
// square: the longer side is cut to the shorter, from start toward the
// pointer, whichever way it was dragged. The ellipse in such a box is a
// circle.
Point squareCorner(Point start, Point corner) noexcept;

} // namespace tesmora
