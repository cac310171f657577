#include "tools/tools.h"

namespace tesmora {

void ToolHandlers::xorPreviewPen() { m_s.Image1.pen = Pen{clBlue, PenMode::Xor}; }

void ToolHandlers::copyPen() { m_s.Image1.pen = Pen{m_state.pen_color, PenMode::Copy}; }

PickEffect ToolHandlers::press(Tool tool, MouseButton button, int X, int Y)
{
    const std::int32_t px = viewToImage(X);
    const std::int32_t py = viewToImage(Y);

    if (tool == Tool::flood && button == MouseButton::Left) {
        floodFill(px, py);
        return PickEffect::None;
    }
    if (tool == Tool::spoite && (button == MouseButton::Left || button == MouseButton::Right))
        return pick(button, px, py);
    if (button != MouseButton::Left || tool == Tool::flood || tool == Tool::spoite)
        return PickEffect::None;

    m_state.modified = true;
    m_state.start_x = m_state.last_x = px;
    m_state.start_y = m_state.last_y = py;
    m_s.Image1.MoveTo(px, py);
    // The view shows this pixel at the next move or at the release.
    if (tool == Tool::dot)
        m_s.Image1.SetPixel(px, py, m_state.pen_color);
    m_state.drawing = true;
    return PickEffect::None;
}

void ToolHandlers::penSegmentTo(std::int32_t px, std::int32_t py)
{
    // Each segment runs from the last pixel to the one under the pointer,
    // both painted, so the trail passes through every pointer position
    // without a gap whichever way and however fast the pointer goes.
    copyPen();
    m_s.Image1.MoveTo(m_state.last_x, m_state.last_y);
    m_state.last_x = px;
    m_state.last_y = py;
    m_s.Image1.LineTo(px, py);
    m_s.Image1.SetPixel(px, py, m_state.pen_color);
}

void ToolHandlers::move(Tool tool, int X, int Y)
{
    const std::int32_t px = viewToImage(X);
    const std::int32_t py = viewToImage(Y);
    auto& img = m_s.Image1;
    const auto& st = m_state;

    if (st.drawing && tool == Tool::dot) {
        penSegmentTo(px, py);
        m_s.copy_bmp("copy");
        return;
    }
    if (st.drawing) {
        // The first figure of each pair takes away the previous preview, the
        // second draws the one for the pointer's new place.
        xorPreviewPen();
        switch (tool) {
        case Tool::line:
            img.MoveTo(st.start_x, st.start_y);
            img.LineTo(st.last_x, st.last_y);
            img.MoveTo(st.start_x, st.start_y);
            img.LineTo(px, py);
            break;
        case Tool::rects:
        case Tool::fillrects:
            img.DrawFocusRect({st.start_x, st.start_y, st.last_x + 1, st.last_y + 1});
            img.DrawFocusRect({st.start_x, st.start_y, px + 1, py + 1});
            break;
        case Tool::en:
        case Tool::fillen:
            img.Arc(
                st.start_x, st.start_y, st.last_x + 1, st.last_y + 1, st.start_x, st.start_y, st.start_x, st.start_y);
            img.Arc(st.start_x, st.start_y, px + 1, py + 1, st.start_x, st.start_y, st.start_x, st.start_y);
            break;
        case Tool::dot:
        case Tool::flood:
        case Tool::spoite: break;
        }
        m_s.copy_bmp("copy");
    }
    m_state.last_x = px;
    m_state.last_y = py;
    if (m_s.repaintNow)
        m_s.repaintNow();
}

void ToolHandlers::release(Tool tool, int X, int Y)
{
    if (!m_state.drawing)
        return;
    const std::int32_t px = viewToImage(X);
    const std::int32_t py = viewToImage(Y);
    auto& img = m_s.Image1;
    const auto& st = m_state;

    if (tool == Tool::dot) {
        penSegmentTo(px, py);
        m_state.drawing = false;
        m_s.copy_bmp("copy");
        return;
    }

    xorPreviewPen();
    switch (tool) {
    case Tool::line:
        img.MoveTo(st.start_x, st.start_y);
        img.LineTo(st.last_x, st.last_y);
        copyPen();
        img.MoveTo(st.start_x, st.start_y);
        img.LineTo(px, py);
        break;
    case Tool::rects:
        img.DrawFocusRect({st.start_x, st.start_y, st.last_x + 1, st.last_y + 1});
        copyPen();
        img.MoveTo(st.start_x, st.start_y);
        img.LineTo(px, st.start_y);
        img.LineTo(px, py);
        img.LineTo(st.start_x, py);
        img.LineTo(st.start_x, st.start_y);
        break;
    case Tool::fillrects: {
        img.DrawFocusRect({st.start_x, st.start_y, st.last_x + 1, st.last_y + 1});
        copyPen();
        const Colour brush = img.brush.color;
        img.brush.color = img.pen.color;
        img.FillRect({st.start_x, st.start_y, px + 1, py + 1});
        img.brush.color = brush;
        break;
    }
    case Tool::en:
        // This one-pixel ellipse cancels the one the first move drew. The
        // last preview is taken away too: a release away from the last move
        // would otherwise leave it in the picture.
        img.Arc(st.start_x, st.start_y, st.start_x + 1, st.start_y + 1, st.last_x, st.last_y, st.last_x, st.last_y);
        if (px != st.last_x || py != st.last_y)
            img.Arc(
                st.start_x, st.start_y, st.last_x + 1, st.last_y + 1, st.start_x, st.start_y, st.start_x, st.start_y);
        copyPen();
        img.Arc(st.start_x, st.start_y, px + 1, py + 1, st.start_x, st.start_y, st.start_x, st.start_y);
        break;
    case Tool::fillen: {
        img.Arc(st.start_x, st.start_y, st.start_x + 1, st.start_y + 1, st.last_x, st.last_y, st.last_x, st.last_y);
        copyPen();
        const Colour brush = img.brush.color;
        img.brush.color = img.pen.color;
        // The filled ellipse takes its box from the last move, so it covers
        // the last preview exactly.
        img.Ellipse(st.start_x, st.start_y, st.last_x + 1, st.last_y + 1);
        img.brush.color = brush;
        break;
    }
    case Tool::dot:
    case Tool::flood:
    case Tool::spoite: copyPen(); break;
    }
    m_s.copy_bmp("copy");
    m_state.drawing = false;
}

void ToolHandlers::floodFill(std::int32_t px, std::int32_t py)
{
    auto& img = m_s.Image1;
    const Colour seed = img.GetPixel(px, py);
    const Colour brush = img.brush.color;
    // The fill paints in the pen colour; the brush only keeps its choice.
    img.brush.color = img.pen.color;
    img.ExtFloodFill(px, py, seed);
    img.brush.color = brush;
    m_state.pen_color = img.pen.color;
    m_s.copy_bmp("copy");
    m_state.modified = true;
}

PickEffect ToolHandlers::pick(MouseButton button, std::int32_t px, std::int32_t py)
{
    auto& img = m_s.Image1;
    const Colour c = img.GetPixel(px, py);
    if (c == clInvalid)
        return PickEffect::None;
    if (button == MouseButton::Left) {
        img.pen.color = c;
        m_state.pen_color = c;
        return PickEffect::Pen;
    }
    img.brush.color = c;
    return PickEffect::Brush;
}

} // namespace tesmora
