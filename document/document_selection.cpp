// The document's selection: the selection tools' gestures, the piece they
// lift, and the commands that act on the selected pixels.
#include "document/document.h"

#include "document/image_commands.h"
#include "surface/transforms.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tesmora {

namespace {

Surface transparentLike(const Surface& image) { return Surface(image.width(), image.height(), clOlive); }

} // namespace

void Document::setSelection(const Selection& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_listener.selectionChanged();
}

PressOutcome Document::pressToSelect(Tool tool, MouseButton button, Point pixel, HeldKeys keys, PressedBy by)
{
    // A second button pressed during a gesture changes nothing.
    if (m_select.gesture != Gesture::None || (button != MouseButton::Left && button != MouseButton::Right))
        return {};
    SelectGesture g;
    g.tool = tool;
    g.start = g.last = pixel;
    const bool inside = m_float ? m_float->piece.covers(pixel) : m_selection.contains(pixel);
    if (by == PressedBy::Pointer && button == MouseButton::Left && !keys.shift && inside) {
        // The pixels move only once the pointer leaves the pressed pixel; a
        // click there selects as it would anywhere.
        g.gesture = Gesture::MaybeDragging;
        g.liftMode = keys.control ? LiftMode::Copy : LiftMode::Move;
    } else {
        g.gesture = Gesture::Selecting;
    }
    if (button == MouseButton::Right)
        g.change = SelectGesture::Change::TakeAway;
    else if (tool == Tool::rectsel ? keys.shift : keys.control)
        g.change = SelectGesture::Change::Add;
    g.reach = tool == Tool::colorsel && keys.shift ? ColourReach::Everywhere : ColourReach::Connected;
    m_select = g;
    if (g.gesture == Gesture::Selecting) {
        putDown();
        m_select.before = m_selection;
        selectAt(tool, pixel, pixel);
    }
    return {};
}

void Document::moveToSelect(Point pixel)
{
    if (pixel == m_select.last)
        return;
    switch (m_select.gesture) {
    case Gesture::None: return;
    case Gesture::Selecting:
        // The rectangle follows the pointer; a colour is chosen at the press.
        if (m_select.tool == Tool::rectsel)
            selectAt(m_select.tool, m_select.start, pixel);
        break;
    case Gesture::MaybeDragging:
        m_select.gesture = Gesture::Dragging;
        if (!m_float)
            lift(m_select.liftMode, m_select.liftMode == LiftMode::Copy ? StepKind::Duplicate : StepKind::Move);
        [[fallthrough]];
    case Gesture::Dragging:
        m_float->piece.moveBy(pixel.x - m_select.last.x, pixel.y - m_select.last.y);
        showFloating();
        m_listener.selectionChanged();
        break;
    }
    m_select.last = pixel;
    m_surfaces.repaint();
}

void Document::releaseToSelect(Point pixel)
{
    moveToSelect(pixel);
    const SelectGesture g = std::exchange(m_select, SelectGesture{});
    if (g.gesture == Gesture::MaybeDragging) {
        // A click inside the selection: it selects there.
        putDown();
        m_select.before = m_selection;
        m_select.change = g.change;
        m_select.reach = g.reach;
        selectAt(g.tool, g.start, g.start);
        m_select = SelectGesture{};
    } else if (g.gesture == Gesture::Dragging) {
        keepFloating();
    }
}

void Document::selectAt(Tool tool, Point from, Point to)
{
    const Selection made = tool == Tool::rectsel ? Selection::rectangle(from, to)
                                                 : Selection::byColour(m_surfaces.Image1, from, m_select.reach);
    Selection next = m_select.before;
    switch (m_select.change) {
    case SelectGesture::Change::Replace: next = made; break;
    case SelectGesture::Change::Add: next.add(made); break;
    case SelectGesture::Change::TakeAway: next.takeAway(made); break;
    }
    setSelection(next);
}

void Document::lift(LiftMode mode, StepKind step)
{
    // As a paste: Undo goes back to the image before the lift.
    m_surfaces.copy_bmp("buckup");
    FloatingPiece::Lifted lifted = FloatingPiece::lift(m_surfaces.Image1, m_selection, mode);
    m_float = Float{std::move(lifted.piece), std::move(lifted.base), step, m_selection, false};
}

void Document::showFloating()
{
    const Surface shown = m_float->piece.composited(m_float->base);
    m_surfaces.Image1.assignPixels(shown.pixels());
    m_selection = m_float->piece.selection();
    m_surfaces.copy_bmp("copy");
}

void Document::keepFloating()
{
    if (!m_float)
        return;
    bool kept = false;
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        m_modified = true;
        kept = keep(m_float->step, std::nullopt, m_float->kept);
        m_float->kept = m_float->kept || kept;
    }
    if (kept)
        m_listener.stepCompleted(m_float->step);
}

void Document::putDown()
{
    if (!m_float)
        return;
    // The image already shows the piece where it lies, and the journal
    // holds it there; what lay outside the image is gone.
    m_selection = m_float->piece.selection();
    m_float.reset();
    m_listener.selectionChanged();
}

void Document::selectAll()
{
    putDown();
    setSelection(Selection::all());
}

void Document::deselect()
{
    putDown();
    setSelection(Selection());
}

void Document::nudge(int dx, int dy)
{
    // A piece moved wholly off the image selects nothing there, and still
    // floats to be brought back.
    if ((m_selection.empty() && !m_float) || drawing())
        return;
    if (!m_float)
        lift(LiftMode::Move, StepKind::Move);
    m_float->piece.moveBy(dx, dy);
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        showFloating();
    }
    m_listener.selectionChanged();
    keepFloating();
}

bool Document::transformSelection(Transform transform)
{
    if ((m_selection.empty() && !m_float) || drawing())
        return false;
    if (!m_float)
        lift(LiftMode::Move, stepOf(transform));
    m_float->piece.transform(transform);
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        showFloating();
    }
    m_listener.selectionChanged();
    keepFloating();
    return true;
}

bool Document::eraseSelection(StepKind step)
{
    putDown();
    if (m_selection.empty())
        return false;
    // What a move would leave behind: the place turned olive.
    const Surface left = FloatingPiece::lift(m_surfaces.Image1, m_selection, LiftMode::Move).base;
    return edit(left.pixels(), step);
}

std::optional<Document::Piece> Document::selectedPiece() const
{
    const std::optional<Rect> box = m_selection.bounds();
    if (!box)
        return std::nullopt;
    Surface picture(box->right - box->left, box->bottom - box->top, clOlive);
    for (int y = box->top; y < box->bottom; ++y) {
        for (int x = box->left; x < box->right; ++x) {
            if (m_selection.contains({x, y}))
                picture.SetPixel(x - box->left, y - box->top, m_surfaces.Image1.GetPixel(x, y));
        }
    }
    return Piece{std::move(picture), {box->left, box->top}};
}

void Document::pasteFloating(const Surface& picture, Point at)
{
    putDown();
    // The picture laid on a transparent image where it goes, and lifted
    // from there as a copy: olive pixels in it are see-through.
    Surface laid = transparentLike(m_surfaces.Image1);
    BitBlt(laid, at.x, at.y, picture.width(), picture.height(), picture, 0, 0);
    const Selection where = Selection::rectangle(at, {at.x + picture.width() - 1, at.y + picture.height() - 1});
    bool kept = false;
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        m_surfaces.copy_bmp("buckup");
        FloatingPiece::Lifted lifted = FloatingPiece::lift(laid, where, LiftMode::Copy);
        m_float = Float{std::move(lifted.piece), m_surfaces.Image1, StepKind::Paste, m_selection, false};
        showFloating();
        m_modified = true;
        kept = keep(StepKind::Paste);
        m_float->kept = true;
    }
    m_listener.selectionChanged();
    if (kept)
        m_listener.stepCompleted(StepKind::Paste);
}

} // namespace tesmora
