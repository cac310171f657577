#pragma once

#include "core/colour.h"
#include "core/image_size.h"
#include "surface/canvas.h"

#include <bitset>
#include <cstddef>
#include <optional>

namespace tesmora {

// How far a selection by colour reaches from the clicked pixel.
enum class ColourReach {
    // The pixels of the clicked colour 4-connected to it through such
    // pixels: exactly the ones the flood fill would paint.
    Connected,
    // Every pixel of the clicked colour, wherever it lies.
    Everywhere,
};

// A set of the pixels of the editor's one image, kImageSize on a side.
// A selection always lies within the image: a piece lifted from it keeps its
// own mask while it floats (surface/floating_piece.h), and only the piece
// may stick out past the edges.
class Selection {
public:
    static constexpr int kSize = kImageSize;

    // Nothing selected.
    Selection() = default;
    static Selection all() noexcept;
    // The pixels from the pressed to the released one, both included, as
    // the rectangle tool outlines them, whichever way the drag went; the
    // part of it outside the image is left out.
    static Selection rectangle(Point pressed, Point released) noexcept;
    // The pixels of the clicked pixel's colour on image, as far as reach
    // says; nothing when the click is outside the image. image is the
    // editor's image, kSize on a side; on any other nothing is selected.
    static Selection byColour(const Surface& image, Point clicked, ColourReach reach);

    // Union and difference.
    void add(const Selection& other) noexcept { m_pixels |= other.m_pixels; }
    void takeAway(const Selection& other) noexcept { m_pixels &= ~other.m_pixels; }
    // One pixel in or out; a pixel outside the image is ignored.
    void select(Point pixel) noexcept;
    void deselect(Point pixel) noexcept;

    bool empty() const noexcept { return m_pixels.none(); }
    bool isAll() const noexcept { return m_pixels.all(); }
    // False for any pixel outside the image.
    bool contains(Point pixel) const noexcept { return inImage(pixel) && m_pixels.test(indexOf(pixel.x, pixel.y)); }
    int count() const noexcept { return static_cast<int>(m_pixels.count()); }
    // The smallest box holding every selected pixel, its right and bottom
    // one past the last (the Rect convention); none when nothing is
    // selected.
    std::optional<Rect> bounds() const noexcept;
    // The selection moved by (dx, dy); what leaves the image is dropped.
    Selection movedBy(int dx, int dy) const noexcept;

    friend bool operator==(const Selection&, const Selection&) = default;

private:
    static bool inImage(Point p) noexcept { return p.x >= 0 && p.y >= 0 && p.x < kSize && p.y < kSize; }
    static std::size_t indexOf(int x, int y) noexcept
    {
        return static_cast<std::size_t>(y) * std::size_t{kSize} + static_cast<std::size_t>(x);
    }

    std::bitset<std::size_t{kSize} * std::size_t{kSize}> m_pixels;
};

} // namespace tesmora
