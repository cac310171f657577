#pragma once

#include "surface/canvas.h"
#include "surface/selection.h"

#include <vector>

namespace tesmora {

// A straight piece of grid line between two corners of the pixel grid. The
// corner (x, y) is the top-left corner of pixel (x, y), so the image's
// corners run from (0, 0) to (kSize, kSize). from lies left of or above to.
struct GridSegment {
    Point from;
    Point to;
    friend bool operator==(const GridSegment&, const GridSegment&) = default;
};

// The border of a selection along the grid lines: every edge between a
// selected pixel and one that is not, or the outside of the image, joined
// into the longest straight runs. A rectangle's outline is its four sides;
// a ring's is the four sides outside and the four inside.
struct Outline {
    // Row by row from the top, left to right within a grid line.
    std::vector<GridSegment> horizontal;
    // Column by column from the left, top to bottom within a grid line.
    std::vector<GridSegment> vertical;

    bool empty() const noexcept { return horizontal.empty() && vertical.empty(); }
};

Outline outlineOf(const Selection& selection);

} // namespace tesmora
