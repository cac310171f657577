#include "tools/tools.h"

#include "surface/pen_colour.h"

namespace tesmora {

namespace {

Point imagePixel(int viewX, int viewY) noexcept { return {viewToImage(viewX), viewToImage(viewY)}; }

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

void ToolHandlers::xorPreviewPen() { m_surfaces.Image1.pen = Pen{clBlue, PenMode::Xor}; }

void ToolHandlers::copyPen() { m_surfaces.Image1.pen = Pen{m_state.pen_color, PenMode::Copy}; }

PickEffect ToolHandlers::press(Tool tool, MouseButton button, int viewX, int viewY)
{
    const Point pixel = imagePixel(viewX, viewY);
    if (tool == Tool::flood) {
        if (button == MouseButton::Left)
            floodFill(pixel);
        return PickEffect::None;
    }
    if (tool == Tool::spoite)
        return pick(button, pixel);
    if (button != MouseButton::Left)
        return PickEffect::None;

    if (drawnOn)
        drawnOn();
    m_state.start_x = m_state.last_x = pixel.x;
    m_state.start_y = m_state.last_y = pixel.y;
    Surface& image = m_surfaces.Image1;
    image.MoveTo(pixel.x, pixel.y);
    // The view shows this pixel at the next move or at the release.
    if (tool == Tool::dot)
        image.SetPixel(pixel.x, pixel.y, m_state.pen_color);
    m_state.drawing = true;
    return PickEffect::None;
}

void ToolHandlers::move(Tool tool, int viewX, int viewY)
{
    const Point pixel = imagePixel(viewX, viewY);
    if (m_state.drawing && tool == Tool::dot) {
        penSegmentTo(pixel);
        m_surfaces.copy_bmp("copy");
        return;
    }
    if (m_state.drawing) {
        // The first figure takes away the previous preview, the second draws
        // the one for the pointer's new place.
        xorPreviewPen();
        previewFigure(tool, last());
        previewFigure(tool, pixel);
        m_surfaces.copy_bmp("copy");
    }
    m_state.last_x = pixel.x;
    m_state.last_y = pixel.y;
    if (m_surfaces.repaintNow)
        m_surfaces.repaintNow();
}

void ToolHandlers::release(Tool tool, int viewX, int viewY)
{
    if (!m_state.drawing)
        return;
    const Point pixel = imagePixel(viewX, viewY);
    if (tool == Tool::dot) {
        penSegmentTo(pixel);
        m_state.drawing = false;
        m_surfaces.copy_bmp("copy");
        return;
    }

    xorPreviewPen();
    if (tool == Tool::en || tool == Tool::fillen) {
        // The first move had no preview to take away and drew the ellipse of
        // the one-pixel box at the press corner instead; this cancels it.
        previewFigure(tool, start());
        // The final ellipse covers the last preview when it has the same box:
        // always for the filled one, which takes its box from the last move,
        // but the outline takes the release's.
        if (tool == Tool::en && pixel != last())
            previewFigure(tool, last());
    } else {
        previewFigure(tool, last());
    }
    copyPen();
    finalShape(tool, pixel);
    m_surfaces.copy_bmp("copy");
    m_state.drawing = false;
}

void ToolHandlers::penSegmentTo(Point pixel)
{
    // Each segment runs from the last pixel to the one under the pointer,
    // both painted, so the trail passes through every pointer position
    // without a gap whichever way and however fast the pointer goes.
    Surface& image = m_surfaces.Image1;
    copyPen();
    image.MoveTo(m_state.last_x, m_state.last_y);
    m_state.last_x = pixel.x;
    m_state.last_y = pixel.y;
    image.LineTo(pixel.x, pixel.y);
    image.SetPixel(pixel.x, pixel.y, m_state.pen_color);
}

void ToolHandlers::previewFigure(Tool tool, Point corner)
{
    Surface& image = m_surfaces.Image1;
    const Point from = start();
    switch (tool) {
    case Tool::line:
        image.MoveTo(from.x, from.y);
        image.LineTo(corner.x, corner.y);
        break;
    case Tool::rects:
    case Tool::fillrects: image.DrawFocusRect({from.x, from.y, corner.x + 1, corner.y + 1}); break;
    case Tool::en:
    case Tool::fillen:
        // Both ray points at one place: the whole ellipse.
        image.Arc(from.x, from.y, corner.x + 1, corner.y + 1, from.x, from.y, from.x, from.y);
        break;
    case Tool::dot:
    case Tool::flood:
    case Tool::spoite: break;
    }
}

void ToolHandlers::finalShape(Tool tool, Point pixel)
{
    Surface& image = m_surfaces.Image1;
    const Point from = start();
    switch (tool) {
    case Tool::line:
        // A line leaves out its end pixel, so the release pixel stays as it was.
        image.MoveTo(from.x, from.y);
        image.LineTo(pixel.x, pixel.y);
        break;
    case Tool::rects:
        // Each side starts on the pixel the one before it left out, so the
        // four cover the whole border, both corners included.
        image.MoveTo(from.x, from.y);
        image.LineTo(pixel.x, from.y);
        image.LineTo(pixel.x, pixel.y);
        image.LineTo(from.x, pixel.y);
        image.LineTo(from.x, from.y);
        break;
    case Tool::fillrects: {
        const ScopedBrushColour brushInPenColour(image, image.pen.color);
        image.FillRect({from.x, from.y, pixel.x + 1, pixel.y + 1});
        break;
    }
    case Tool::en: image.Arc(from.x, from.y, pixel.x + 1, pixel.y + 1, from.x, from.y, from.x, from.y); break;
    case Tool::fillen: {
        // The box of the last move, so that it covers the last preview
        // exactly.
        const ScopedBrushColour brushInPenColour(image, image.pen.color);
        image.Ellipse(from.x, from.y, m_state.last_x + 1, m_state.last_y + 1);
        break;
    }
    case Tool::dot:
    case Tool::flood:
    case Tool::spoite: break;
    }
}

void ToolHandlers::floodFill(Point pixel)
{
    Surface& image = m_surfaces.Image1;
    const Colour seedColour = image.GetPixel(pixel.x, pixel.y);
    {
        const ScopedBrushColour brushInPenColour(image, image.pen.color);
        image.ExtFloodFill(pixel.x, pixel.y, seedColour);
    }
    setPenColor(m_state, image, image.pen.color);
    m_surfaces.copy_bmp("copy");
    if (drawnOn)
        drawnOn();
}

PickEffect ToolHandlers::pick(MouseButton button, Point pixel)
{
    Surface& image = m_surfaces.Image1;
    const Colour picked = image.GetPixel(pixel.x, pixel.y);
    if (picked == clInvalid)
        return PickEffect::None;
    switch (button) {
    case MouseButton::Left: setPenColor(m_state, image, picked); return PickEffect::Pen;
    case MouseButton::Right: image.brush.color = picked; return PickEffect::Brush;
    case MouseButton::Middle:
    case MouseButton::Other: break;
    }
    return PickEffect::None;
}

} // namespace tesmora
