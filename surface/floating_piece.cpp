/*
 * Cuts the selected pixels of an image into a masked box, changes that box on its own, and draws
 * it over a base image on request. lift() fills the box, and the moves, turns, shifts and
 * recolourings then touch only the piece's own state until composited() reads it. The pixel and
 * mask vectors run in parallel and are indexed through the current m_width, so vectors and size
 * have to change together. The doubled centre follows the box in moveBy(), and turn() works out
 * the new corner from it.
 */
#include "surface/floating_piece.h"

#include <algorithm>
#include <utility>

namespace tesmora {

namespace {

using i64 = std::int64_t;

// Half of v rounded down, for negative v too.
int floorHalf(i64 v) noexcept { return static_cast<int>((v - (v & 1)) / 2); }

// Where the pixel that lands on (x, y) of the turned box comes from in the
// box before, w x h; for the quarter turns the box after is h x w.
Point sourceOf(Transform transform, int w, int h, int x, int y) noexcept
{
    switch (transform) {
    case Transform::FlipLeftRight: return {w - 1 - x, y};
    case Transform::FlipTopBottom: return {x, h - 1 - y};
    // Clockwise, the top row becomes the right column.
    case Transform::RotateRight: return {y, h - 1 - x};
    // A box 3 wide and 2 high becomes 2 wide and 3 high: its new (0, 0) comes from (2, 0), the old
    // top right corner.
    case Transform::RotateLeft: return {w - 1 - y, x};
    case Transform::Rotate180: return {w - 1 - x, h - 1 - y};
    // transform() sends the shifts to shift(), so they don't get here from turn(); they would map
    // each pixel to itself.
    case Transform::ShiftUp:
    case Transform::ShiftDown:
    case Transform::ShiftLeft:
    case Transform::ShiftRight: break;
    }
    return {x, y};
}

bool isQuarterTurn(Transform transform) noexcept
{
    return transform == Transform::RotateRight || transform == Transform::RotateLeft;
}

bool isShift(Transform transform) noexcept
{
    switch (transform) {
    case Transform::ShiftUp:
    case Transform::ShiftDown:
    case Transform::ShiftLeft:
    case Transform::ShiftRight: return true;
    case Transform::FlipLeftRight:
    case Transform::FlipTopBottom:
    case Transform::RotateRight:
    case Transform::RotateLeft:
    case Transform::Rotate180: return false;
    }
    return false;
}

} // namespace

FloatingPiece::Lifted FloatingPiece::lift(const Surface& image, const Selection& selection, LiftMode mode)
{
    // The base starts as a full copy of the image, so returning early for an empty selection hands
    // back an unchanged base and an empty piece.
    Lifted lifted{FloatingPiece{}, image};
    FloatingPiece& piece = lifted.piece;
    const std::optional<Rect> bounds = selection.bounds();
    if (!bounds)
        return lifted;
    piece.m_topLeft = {bounds->left, bounds->top};
    piece.m_width = bounds->right - bounds->left;
    piece.m_height = bounds->bottom - bounds->top;
    // right and bottom are one past the last pixel, hence the - 1. A box with left 2 and right 6
    // covers 2..5, whose centre 3.5 is kept as 7.
    piece.m_centre2 = {bounds->left + bounds->right - 1, bounds->top + bounds->bottom - 1};
    const std::size_t cells = static_cast<std::size_t>(piece.m_width) * static_cast<std::size_t>(piece.m_height);
    piece.m_pixels.assign(cells, clOlive);
    piece.m_mask.assign(cells, 0);
    for (int y = 0; y < piece.m_height; ++y)
        for (int x = 0; x < piece.m_width; ++x) {
            const Point at{bounds->left + x, bounds->top + y};
            // A cell skipped here keeps mask 0 and olive, so a selected pixel off the image never
            // becomes part of the piece.
            if (!selection.contains(at) || !image.contains(at.x, at.y))
                continue;
            piece.m_mask[piece.indexOf(x, y)] = 1;
            piece.m_pixels[piece.indexOf(x, y)] = image.GetPixel(at.x, at.y);
            if (mode == LiftMode::Move)
                lifted.base.SetPixel(at.x, at.y, clOlive);
        }
    return lifted;
}

bool FloatingPiece::covers(Point pixel) const noexcept
{
    // The difference is taken in 64 bits because a pixel far from the box could overflow int. The
    // range test must come before the mask lookup, which has no bounds check of its own.
    const i64 x = i64{pixel.x} - m_topLeft.x;
    const i64 y = i64{pixel.y} - m_topLeft.y;
    return x >= 0 && y >= 0 && x < m_width && y < m_height &&
        m_mask[indexOf(static_cast<int>(x), static_cast<int>(y))] != 0;
}

Colour FloatingPiece::colourAt(Point pixel) const noexcept
{
    if (!covers(pixel))
        return clInvalid;
    // Plain int is enough here, since covers() has already shown that both differences lie within
    // the box.
    return m_pixels[indexOf(pixel.x - m_topLeft.x, pixel.y - m_topLeft.y)];
}

Selection FloatingPiece::selection() const
{
    Selection s;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (m_mask[indexOf(x, y)] != 0)
                s.select({m_topLeft.x + x, m_topLeft.y + y});
    return s;
}

void FloatingPiece::moveBy(int dx, int dy) noexcept
{
    const auto moved = [](int from, int by) {
        return static_cast<int>(std::clamp<i64>(i64{from} + by, -kMoveLimit, kMoveLimit));
    };
    // The centre must follow the distance really moved, not the one asked for. With the corner at
    // 16777210 and dx 10, the corner stops at 16777216, so the doubled centre grows by 12, not 20.
    const Point to{moved(m_topLeft.x, dx), moved(m_topLeft.y, dy)};
    m_centre2.x += 2 * (to.x - m_topLeft.x);
    m_centre2.y += 2 * (to.y - m_topLeft.y);
    m_topLeft = to;
}

void FloatingPiece::transform(Transform transform)
{
    if (empty())
        return;
    if (isShift(transform))
        shift(transform);
    else
        turn(transform);
}

void FloatingPiece::turn(Transform transform)
{
    const bool quarter = isQuarterTurn(transform);
    const int width = quarter ? m_height : m_width;
    const int height = quarter ? m_width : m_height;
    std::vector<Colour> pixels(m_pixels.size());
    std::vector<std::uint8_t> mask(m_mask.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Going through the target cells and looking up each one's source fills every cell
            // exactly once. indexOf() still needs the old m_width here, which is why the target
            // index is worked out by hand and the members are replaced only after the loop.
            const Point from = sourceOf(transform, m_width, m_height, x, y);
            const std::size_t to =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            pixels[to] = m_pixels[indexOf(from.x, from.y)];
            mask[to] = m_mask[indexOf(from.x, from.y)];
        }
    m_pixels = std::move(pixels);
    m_mask = std::move(mask);
    // For a 4 x 1 box at (2, 5) the doubled centre is (7, 10). A quarter turn makes it 1 x 4 at
    // (3, 3), and a second one gives 4 x 1 at (2, 5) again.
    m_width = width;
    m_height = height;
    // Always from the kept centre, never from the box before, so the half
    // pixel a turn rounds away is not added up by the next one.
    m_topLeft = {floorHalf(i64{m_centre2.x} - (width - 1)), floorHalf(i64{m_centre2.y} - (height - 1))};
}

void FloatingPiece::shift(Transform transform)
{
    const bool alongRows = transform == Transform::ShiftLeft || transform == Transform::ShiftRight;
    // Toward the start of a row or column, each pixel takes its successor's
    // colour.
    const bool towardStart = transform == Transform::ShiftLeft || transform == Transform::ShiftUp;
    const int lines = alongRows ? m_height : m_width;
    const int length = alongRows ? m_width : m_height;
    std::vector<std::size_t> cells;
    std::vector<Colour> colours;
    for (int line = 0; line < lines; ++line) {
        cells.clear();
        colours.clear();
        for (int i = 0; i < length; ++i) {
            // i runs along the line and line picks which one, so the arguments swap places between
            // rows and columns.
            const std::size_t cell = alongRows ? indexOf(i, line) : indexOf(line, i);
            if (m_mask[cell] != 0) {
                cells.push_back(cell);
                colours.push_back(m_pixels[cell]);
            }
        }
        // With no colours, the begin() + 1 and end() - 1 below would leave the vector; with one
        // there is nothing to pass on.
        if (colours.size() < 2)
            continue;
        // Colours A, B, C become B, C, A toward the start and C, A, B toward the end.
        if (towardStart)
            std::rotate(colours.begin(), colours.begin() + 1, colours.end());
        else
            std::rotate(colours.begin(), colours.end() - 1, colours.end());
        // The k-th colour goes back to the k-th selected cell, which carries it across any gap in
        // the mask.
        for (std::size_t k = 0; k < cells.size(); ++k)
            m_pixels[cells[k]] = colours[k];
    }
}

void FloatingPiece::replaceColour(Colour from, Colour to) noexcept
{
    // The mask test matters when from is olive: unselected cells hold olive too and must keep it.
    for (std::size_t i = 0; i < m_pixels.size(); ++i)
        if (m_mask[i] != 0 && m_pixels[i] == from)
            m_pixels[i] = to;
}

Surface FloatingPiece::composited(const Surface& base) const
{
    Surface out = base;
    // The rows and columns of the box that fall on the base.
    const int firstRow = std::max(0, -m_topLeft.y);
    // A piece 5 high with its top at -2 starts at its row 2. One wholly above or below the base
    // gets a last row no greater than the first, so the loop doesn't run.
    const int lastRow = std::min(m_height, base.height() - m_topLeft.y);
    const int firstColumn = std::max(0, -m_topLeft.x);
    const int lastColumn = std::min(m_width, base.width() - m_topLeft.x);
    for (int y = firstRow; y < lastRow; ++y) {
        // writableRow() checks no bounds; the clipped ranges above keep both the row and the
        // column inside the surface.
        Colour* row = out.writableRow(m_topLeft.y + y);
        for (int x = firstColumn; x < lastColumn; ++x) {
            const std::size_t cell = indexOf(x, y);
            if (m_mask[cell] != 0 && m_pixels[cell] != clOlive)
                row[m_topLeft.x + x] = m_pixels[cell];
        }
    }
    return out;
}

} // namespace tesmora
