#pragma once

#include "core/colour.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tesmora {

enum class PenMode { Copy, Xor };

struct Pen {
    Colour color = clBlack;
    PenMode mode = PenMode::Copy;
};

struct Brush {
    Colour color = clWhite;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A box of pixels given by its edges: left and top are inside, right and
// bottom are one past the last pixel. A box whose right edge is not right of
// its left edge (or bottom not below top) was dragged backwards: it covers the
// pixels from right - 1 up to left (or bottom - 1 up to top), so a box made
// from a press corner p and a pointer q as (p, q + 1) always covers p..q
// inclusive, whichever way the pointer went.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A pixel bitmap with a drawing canvas: pen, brush and current position.
// Every operation clips to the surface; nothing outside it is ever touched.
class Surface {
public:
    Surface(int width, int height, Colour fill = clWhite);

    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }
    bool contains(int x, int y) const noexcept { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    // Row-major pixels, width() * height() of them, for reading.
    std::span<const Colour> pixels() const noexcept { return m_pixels; }
    const Colour* row(int y) const noexcept
    {
        return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    // The same for writing. Every write into the pixels goes through these,
    // and each call counts as one; reads never do.
    std::span<Colour> writablePixels() noexcept
    {
        ++m_writes;
        return m_pixels;
    }
    Colour* writableRow(int y) noexcept
    {
        ++m_writes;
        return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    // Puts pixels, width() * height() of them row by row, in place of every
    // pixel, as one write. Returns false, changing nothing, for any other
    // number of pixels.
    bool assignPixels(std::span<const Colour> pixels) noexcept;
    // How many times the pixels were handed out for writing. While it stays
    // the same, a copy of the pixels known to be current stays current.
    std::uint64_t writeCount() const noexcept { return m_writes; }

    Pen pen;
    Brush brush;
    Point penPos() const noexcept { return m_pos; }

    void SetPixel(int x, int y, Colour c) noexcept;
    // clInvalid outside the surface.
    Colour GetPixel(int x, int y) const noexcept;

    void MoveTo(int x, int y) noexcept;
    // Pen line from the current position to (x, y), without the end pixel;
    // (x, y) becomes the current position. Each pixel is visited once, so an
    // XOR line drawn twice leaves no trace.
    void LineTo(int x, int y) noexcept;
    // Paints the box with the brush.
    void FillRect(const Rect& r) noexcept;
    // XORs a dotted outline of the box into the pixels whatever the pen is;
    // drawing it twice restores them. A one-pixel box touches nothing.
    void DrawFocusRect(const Rect& r) noexcept;
    // Pen outline of the ellipse inscribed in the box, counter-clockwise from
    // the ray toward (xs, ys) to the ray toward (xe, ye); the whole ellipse
    // when the two points are equal.
    void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) noexcept;
    // Ellipse inscribed in the box: outline with the pen, inside with the
    // brush. Its outline is exactly the pixels Arc draws for the same box.
    void Ellipse(int left, int top, int right, int bottom) noexcept;
    // Surface mode: paints with the brush every pixel of exactly colour c
    // that is 4-connected to (x, y) through such pixels.
    void ExtFloodFill(int x, int y, Colour c);

private:
    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
    Point m_pos;
    std::uint64_t m_writes = 0;
};

// Copies a w x h block unchanged, clipped to both surfaces.
void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) noexcept;

// The pixels LineTo paints for a line from `from` to `to`, in the order it
// paints them and without the end pixel, keeping those inside the box
// `within` as a surface of that box would: a line followed pixel by pixel
// without drawing it.
std::vector<Point> linePixels(Point from, Point to, const Rect& within);
// How many pixels LineTo paints for a line from `from` to `to`: one for each
// step along the longer axis, the end pixel left out.
std::int64_t lineLength(Point from, Point to) noexcept;
// The pixel that line paints `step` pixels after its start: `from` at step
// 0, and `to` itself at its length and beyond.
Point linePixel(Point from, Point to, std::int64_t step) noexcept;

} // namespace tesmora
