#include "tools/image_painter.h"

namespace tesmora {

namespace {

// The box from one corner pixel to the other, both inside it, whichever way
// round they are.
Rect boxOf(Point corner, Point opposite) noexcept { return {corner.x, corner.y, opposite.x + 1, opposite.y + 1}; }

// Gives a surface's brush another colour while it lives, then the one it
// had: the filled shapes and the flood fill paint in the pen colour, and the
// brush keeps the user's choice.
class ScopedBrushColour {
public:
    ScopedBrushColour(Surface& surface, Colour colour) noexcept : m_surface(surface), m_saved(surface.brush.color)
    {
        m_surface.brush.color = colour;
    }
    ~ScopedBrushColour() { m_surface.brush.color = m_saved; }
    ScopedBrushColour(const ScopedBrushColour&) = delete;
    ScopedBrushColour& operator=(const ScopedBrushColour&) = delete;

private:
    Surface& m_surface;
    Colour m_saved;
};

} // namespace

void ImagePainter::useInk(Ink ink)
{
    switch (ink) {
    case Ink::Pen: m_image.pen = Pen{m_state.pen_color, PenMode::Copy}; break;
    case Ink::Preview: m_image.pen = Pen{clBlue, PenMode::Xor}; break;
    }
}

void ImagePainter::dot(Point pixel) { m_image.SetPixel(pixel.x, pixel.y, m_state.pen_color); }

void ImagePainter::restore(Point pixel, const Surface& before)
{
    if (m_image.contains(pixel.x, pixel.y) && before.contains(pixel.x, pixel.y))
        m_image.SetPixel(pixel.x, pixel.y, before.GetPixel(pixel.x, pixel.y));
}

void ImagePainter::line(Point from, Point to)
{
    m_image.MoveTo(from.x, from.y);
    m_image.LineTo(to.x, to.y);
}

void ImagePainter::rectangle(Point corner, Point opposite, FillMode fill)
{
    switch (fill) {
    case FillMode::Outline:
        // Each side starts on the pixel the one before it left out, so the
        // four cover the whole border, both corners included, each pixel
        // once.
        m_image.MoveTo(corner.x, corner.y);
        m_image.LineTo(opposite.x, corner.y);
        m_image.LineTo(opposite.x, opposite.y);
        m_image.LineTo(corner.x, opposite.y);
        m_image.LineTo(corner.x, corner.y);
        break;
    case FillMode::Filled: {
        const ScopedBrushColour brushInPenColour(m_image, m_image.pen.color);
        m_image.FillRect(boxOf(corner, opposite));
        break;
    }
    }
}

void ImagePainter::focusRectangle(Point corner, Point opposite) { m_image.DrawFocusRect(boxOf(corner, opposite)); }

void ImagePainter::ellipse(Point corner, Point opposite, FillMode fill)
{
    const Rect box = boxOf(corner, opposite);
    switch (fill) {
    case FillMode::Outline:
        // Both ray points at one place: the whole ellipse.
        m_image.Arc(box.left, box.top, box.right, box.bottom, corner.x, corner.y, corner.x, corner.y);
        break;
    case FillMode::Filled: {
        const ScopedBrushColour brushInPenColour(m_image, m_image.pen.color);
        m_image.Ellipse(box.left, box.top, box.right, box.bottom);
        break;
    }
    }
}

void ImagePainter::floodFill(Point seed)
{
    const Colour seedColour = m_image.GetPixel(seed.x, seed.y);
    const ScopedBrushColour brushInPenColour(m_image, m_image.pen.color);
    m_image.ExtFloodFill(seed.x, seed.y, seedColour);
}

void ImagePainter::xorPixels(std::span<const XorPixel> pixels)
{
    for (const XorPixel& p : pixels) {
        if (m_image.contains(p.at.x, p.at.y))
            m_image.writableRow(p.at.y)[p.at.x] ^= p.mask;
    }
}

} // namespace tesmora
