#include "tools/pixel_perfect_stroke.h"

#include <cstdint>
#include <cstdlib>

namespace tesmora {

namespace {

using i64 = std::int64_t;

// Beside each other across an edge.
bool edgeNeighbours(Point p, Point q) noexcept { return std::abs(i64{p.x} - q.x) + std::abs(i64{p.y} - q.y) == 1; }

bool cornerNeighbours(Point p, Point q) noexcept
{
    return std::abs(i64{p.x} - q.x) == 1 && std::abs(i64{p.y} - q.y) == 1;
}

} // namespace

PixelPerfectStroke::PixelPerfectStroke(const Surface& image) :
    m_before(image), m_kept(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()), 0)
{
}

std::optional<std::size_t> PixelPerfectStroke::indexOf(Point pixel) const noexcept
{
    if (!m_before.contains(pixel.x, pixel.y))
        return std::nullopt;
    return static_cast<std::size_t>(pixel.y) * static_cast<std::size_t>(m_before.width()) +
        static_cast<std::size_t>(pixel.x);
}

PixelPerfectStep PixelPerfectStroke::add(Point pixel)
{
    if (m_last == pixel)
        return {};
    PixelPerfectStep step;
    if (m_beforeLast && edgeNeighbours(*m_beforeLast, *m_last) && edgeNeighbours(*m_last, pixel) &&
        cornerNeighbours(*m_beforeLast, pixel)) {
        // The last pixel is the corner of an L: the stroke no longer keeps
        // it there, and the pixel before it is now next to the new one
        // diagonally, which never makes another L, so one check is enough.
        const Point corner = *m_last;
        if (const std::optional<std::size_t> i = indexOf(corner); i && --m_kept[*i] == 0)
            step.restore = RestoredPixel{corner, colourBefore(corner)};
    } else {
        m_beforeLast = m_last;
    }
    m_last = pixel;
    if (const std::optional<std::size_t> i = indexOf(pixel))
        ++m_kept[*i];
    step.paint = pixel;
    return step;
}

std::vector<PixelPerfectStep> PixelPerfectStroke::addSegment(Point from, Point to)
{
    // A line steps one pixel along its longer axis at a time, so no three
    // pixels in a row of it make an L: a segment can only turn at its second
    // pixel, against the stroke before it, and after its last one, against
    // the next segment. Outside the image, where nothing is painted, only
    // those pixels are followed, so a pointer far away costs nothing and
    // every pixel comes out as if the whole line were followed.
    const std::int64_t length = lineLength(from, to);
    const Point second = linePixel(from, to, 1);
    const Point beforeEnd = linePixel(from, to, length - 1);
    std::vector<Point> pixels{from};
    if (length >= 2)
        pixels.push_back(second);
    for (const Point p : linePixels(from, to, {0, 0, m_before.width(), m_before.height()})) {
        if (p != from && p != second && p != beforeEnd)
            pixels.push_back(p);
    }
    if (length >= 3)
        pixels.push_back(beforeEnd);
    pixels.push_back(to);
    std::vector<PixelPerfectStep> steps;
    for (const Point p : pixels) {
        if (PixelPerfectStep step = add(p); step.paint || step.restore)
            steps.push_back(step);
    }
    return steps;
}

} // namespace tesmora
