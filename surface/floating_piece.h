#pragma once

#include "core/colour.h"
#include "surface/canvas.h"
#include "surface/selection.h"
#include "surface/transforms.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmora {

// What becomes of the place a piece is lifted from.
enum class LiftMode {
    // The place turns transparent olive: the pixels go with the piece.
    Move,
    // The place keeps its pixels: the piece is a copy of them.
    Copy,
};

// The pixels of a selection lifted off the image, to be moved, turned and put
// down again. While the piece floats, the image under it is its base: the
// image with the place it left made olive (a move) or as it was (a copy).
// The piece never changes the base, so it can pass over other pixels and
// back any number of times and damage none of them; the screen shows
// composited(base), and putDown(base) makes that the image.
//
// The piece keeps its pixels and its own mask in a box of its own, the
// smallest one around its selected pixels, whose top-left pixel lies at
// topLeft() on the image. The box may stick out of the image, or lie wholly
// outside it: nothing of the piece is lost while it floats, and only putting
// it down drops what lies outside the image then.
class FloatingPiece {
public:
    struct Lifted;

    // Lifts the selected pixels of image, the editor's image of
    // Selection::kSize on a side; image itself is left as it is, and the
    // base returned stands for it from then on. Nothing selected lifts an
    // empty piece.
    static Lifted lift(const Surface& image, const Selection& selection, LiftMode mode);

    bool empty() const noexcept { return m_width == 0; }
    // Where the box's top-left pixel lies on the image, and the box's size.
    Point topLeft() const noexcept { return m_topLeft; }
    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }
    // Whether the piece holds the image pixel, which may lie outside the
    // image, and its colour there (clInvalid where it holds none).
    bool covers(Point pixel) const noexcept;
    Colour colourAt(Point pixel) const noexcept;
    // The pixels the piece covers on the image now, without what lies
    // outside it: the selection once the piece is put down.
    Selection selection() const;

    // By whole pixels. A piece moved so far that its box would leave the
    // range of kMoveLimit pixels around the image stops there.
    void moveBy(int dx, int dy) noexcept;
    static constexpr int kMoveLimit = 1 << 24;

    // The flips and turns turn the piece, mask and pixels, over within its
    // box about the box's centre. A quarter turn of a box whose width and
    // height differ by an odd number cannot keep the centre on the pixel
    // grid; the box goes half a pixel up and left of it. The centre itself
    // is kept, so turns never drift: two quarter turns land where a half
    // turn does, and a turn and its inverse put the piece back.
    //
    // The one-pixel shifts move the colours, not the shape: the mask stays,
    // and in each row of the box (left and right) or column (up and down)
    // the selected pixels, taken in order along it, pass their colours one
    // place on, and the colour that leaves the last of them comes in at the
    // first. On a rectangle that is the whole image's wrap-around shift,
    // within the box; on another shape a row's pixels wrap among themselves
    // across the gaps between them, and a row of one selected pixel keeps
    // its colour.
    void transform(Transform transform);
    // Makes each selected pixel of colour from colour to.
    void replaceColour(Colour from, Colour to) noexcept;

    // The base with the piece's selected pixels on top where the piece now
    // lies, clipped to the base. Olive pixels of the piece are see-through:
    // the base shows there.
    Surface composited(const Surface& base) const;
    // The image with the piece put down: exactly what composited(base) shows,
    // so putting it down changes nothing on the screen. What lay outside the
    // image is gone, and selection() is what stays selected.
    Surface putDown(const Surface& base) const { return composited(base); }

private:
    FloatingPiece() = default;

    std::size_t indexOf(int x, int y) const noexcept
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }
    void turn(Transform transform);
    void shift(Transform transform);

    Point m_topLeft;
    int m_width = 0;
    int m_height = 0;
    // Twice the image coordinates of the centre the piece turns about,
    // exact for boxes of even size.
    Point m_centre2;
    // Row by row in the box; an unselected pixel of the box is olive.
    std::vector<Colour> m_pixels;
    std::vector<std::uint8_t> m_mask;
};

struct FloatingPiece::Lifted {
    FloatingPiece piece;
    Surface base;
};

} // namespace tesmora
