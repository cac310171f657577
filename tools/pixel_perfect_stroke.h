#pragma once

#include "surface/canvas.h"

#include <optional>
#include <vector>

namespace tesmora {

// A pixel a stroke takes back, with the colour it had before the stroke.
struct RestoredPixel {
    Point at;
    Colour colour;
    friend bool operator==(const RestoredPixel&, const RestoredPixel&) = default;
};

// What one pixel of a stroke changes on the image: first the pixel it takes
// back, if any, then the pixel it paints in the pen colour, if any.
struct PixelPerfectStep {
    std::optional<RestoredPixel> restore;
    std::optional<Point> paint;
    friend bool operator==(const PixelPerfectStep&, const PixelPerfectStep&) = default;
};

// The pen drawing curves one pixel thin. Where the stroke turns so that
// three of its pixels make an L (the middle one beside each of the other two
// across an edge, and those two diagonal to each other), the corner is put
// back to the colour it had before the stroke. It is decided as each pixel
// comes, by the last two pixels the stroke keeps, so what the image shows
// during the drag is what the release leaves.
//
// A stroke may pass over its own pixels. Each pixel counts how many times
// the stroke keeps it, and a corner is put back only when no other passage
// of the stroke keeps it: where a stroke crosses or doubles back over a line
// it drew, that line stays whole. A pixel the stroke reaches again after it
// was put back is painted again.
class PixelPerfectStroke {
public:
    // The image as it is before the stroke paints its first pixel.
    explicit PixelPerfectStroke(const Surface& image);

    // The next pixel the stroke reaches, which may lie outside the image.
    // The pixel just reached again changes nothing; a lone pixel, as a click
    // leaves, is painted. Only pixels in the image are put back.
    PixelPerfectStep add(Point pixel);
    // One of the pen tool's segments, as add takes its pixels in order: the
    // line from `from` up to `to`, then `to` itself. Only the steps that
    // change something are given.
    std::vector<PixelPerfectStep> addSegment(Point from, Point to);

    // clInvalid outside the image.
    Colour colourBefore(Point pixel) const noexcept { return m_before.GetPixel(pixel.x, pixel.y); }
    // The image as it was before the stroke.
    const Surface& before() const noexcept { return m_before; }

private:
    // The index of an image pixel in m_kept, or nothing outside the image.
    std::optional<std::size_t> indexOf(Point pixel) const noexcept;

    Surface m_before;
    std::vector<int> m_kept;
    std::optional<Point> m_last;
    std::optional<Point> m_beforeLast;
};

} // namespace tesmora
