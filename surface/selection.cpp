/*
 * Builds and changes sets of image pixels held as one bit each, row by row. The factories start
 * from an empty set and turn bits on, so every early return means nothing is selected. Points from
 * outside pass through the range test in select() and deselect(), while loops that already stay
 * within the image set bits directly.
 */
#include "surface/selection.h"

#include <algorithm>

namespace tesmora {

Selection Selection::all() noexcept
{
    Selection s;
    s.m_pixels.set();
    return s;
}

Selection Selection::rectangle(Point pressed, Point released) noexcept
{
    Selection s;
    // Sorting the corners and then clipping handles every drag direction: on a side of 32, x from
    // 40 to 30 gives columns 30 to 31. A drag wholly outside, x from 40 to 50, gives left 40 and
    // right 31, so the loops do not run.
    const int left = std::max(std::min(pressed.x, released.x), 0);
    const int right = std::min(std::max(pressed.x, released.x), kSize - 1);
    const int top = std::max(std::min(pressed.y, released.y), 0);
    const int bottom = std::min(std::max(pressed.y, released.y), kSize - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            s.m_pixels.set(indexOf(x, y));
    return s;
}

Selection Selection::byColour(const Surface& image, Point clicked, ColourReach reach)
{
    Selection s;
    if (image.width() != kSize || image.height() != kSize || !image.contains(clicked.x, clicked.y))
        return s;
    const Colour colour = image.GetPixel(clicked.x, clicked.y);
    switch (reach) {
    case ColourReach::Connected: {
        // The flood fill itself finds the region, on a copy, so that the
        // selection can never reach differently from the fill: the pixels it
        // repaints are the region.
        Surface filled = image;
        // Flipping the lowest bit gives a brush that surely differs from the clicked colour, so
        // every filled pixel shows up in the comparison below.
        filled.brush.color = colour ^ 1u;
        filled.ExtFloodFill(clicked.x, clicked.y, colour);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (filled.row(y)[x] != image.row(y)[x])
                    s.m_pixels.set(indexOf(x, y));
        break;
    }
    case ColourReach::Everywhere:
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (image.row(y)[x] == colour)
                    s.m_pixels.set(indexOf(x, y));
        break;
    }
    return s;
}

void Selection::select(Point pixel) noexcept
{
    if (inImage(pixel))
        m_pixels.set(indexOf(pixel.x, pixel.y));
}

void Selection::deselect(Point pixel) noexcept
{
    if (inImage(pixel))
        m_pixels.reset(indexOf(pixel.x, pixel.y));
}

std::optional<Rect> Selection::bounds() const noexcept
{
    if (empty())
        return std::nullopt;
    // Starts inside out so that the first selected pixel sets all four sides: (3, 4) alone gives
    // {3, 4, 4, 5}.
    Rect box{kSize, kSize, 0, 0};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (m_pixels.test(indexOf(x, y))) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

Selection Selection::movedBy(int dx, int dy) const noexcept
{
    Selection s;
    // Checked first, so that x + dx below cannot overflow.
    if (dx <= -kSize || dx >= kSize || dy <= -kSize || dy >= kSize)
        return s;
    // select() drops what lands outside, so moving back does not bring those pixels back.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (m_pixels.test(indexOf(x, y)))
                s.select({x + dx, y + dy});
    return s;
}

} // namespace tesmora
