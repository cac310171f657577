#include "surface/canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

namespace tesmora {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

// The platform's focus rectangle inverts the colour bits and leaves the
// unused top byte alone.
constexpr Colour focusXorMask = 0x00FFFFFFu;

// Inclusive run of pixel indices along one axis; empty when first > last.
// Coordinates are 64-bit so that right - 1 of any int box cannot overflow.
struct Span {
    i64 first;
    i64 last;
    bool empty() const noexcept { return first > last; }
};

// The pixels a box covers along one axis, following the Rect convention.
Span boxSpan(int from, int to) noexcept
{
    if (to > from) {
        return {from, i64{to} - 1};
    }
    return {i64{to} - 1, from};
}

Span clip(Span s, int size) noexcept { return {std::max<i64>(s.first, 0), std::min<i64>(s.last, i64{size} - 1)}; }

void applyPen(Colour& pixel, const Pen& pen) noexcept
{
    pixel = pen.mode == PenMode::Xor ? pixel ^ pen.color : pen.color;
}

// Only called with coordinates already clipped to the surface.
Colour& at(Surface& s, i64 x, i64 y) noexcept { return s.writableRow(static_cast<int>(y))[x]; }

u64 isqrt(u64 n) noexcept
{
    constexpr u64 rootLimit = 0xFFFFFFFFu;
    u64 r = std::min(static_cast<u64>(std::sqrt(static_cast<double>(n))), rootLimit);
    while (r * r > n) {
        --r;
    }
    while (r < rootLimit && (r + 1) * (r + 1) <= n) {
        ++r;
    }
    return r;
}

// The ellipse inscribed in a box, described row by row.
//
// A pixel is inside when its centre lies within the ellipse that touches the
// box's outer edges. The middle row(s) and column(s) of the box are always
// inside, so even a very thin ellipse reaches all four sides of its box. The
// inside of each row is a run centred in the box, narrowing away from the
// middle, so the shape is symmetric both ways by construction.
//
// The outline is the inside pixels that have a 4-neighbour outside. That
// boundary of a row- and column-convex shape is 8-connected without gaps, and
// the fill (the rest of the inside) meets it exactly.
class EllipseShape {
public:
    struct Row {
        i64 left;
        i64 right;
        // Interior pixels of the row. When empty, the whole row is outline;
        // otherwise the outline is the pixels from left up to the interior
        // and from after it up to right.
        Span inner;
    };

    EllipseShape(int left, int top, int right, int bottom) noexcept :
        m_columns(boxSpan(left, right)), m_rows(boxSpan(top, bottom)), m_width(m_columns.last - m_columns.first + 1),
        m_height(m_rows.last - m_rows.first + 1), m_maxInset((m_width - 1) / 2)
    {
        // w * w * h * h must fit in 64 bits for the exact test; only boxes far
        // beyond any pointer position take the floating-point one.
        constexpr u64 limit = u64{1} << 32;
        const u64 w = static_cast<u64>(m_width);
        const u64 h = static_cast<u64>(m_height);
        m_exact = w < limit && h < limit && w * h < limit;
    }

    Span columns() const noexcept { return m_columns; }
    Span rows() const noexcept { return m_rows; }
    // Box centre in doubled coordinates, so it is exact for even sizes.
    i64 centreX2() const noexcept { return m_columns.first + m_columns.last; }
    i64 centreY2() const noexcept { return m_rows.first + m_rows.last; }

    // y must lie within rows().
    Row row(i64 y) const noexcept
    {
        const i64 j = y - m_rows.first;
        const i64 inset = insetOf(j);
        Row r{m_columns.first + inset, m_columns.last - inset, {0, -1}};
        // A pixel is interior only if both vertical neighbours are inside,
        // so the narrower neighbour row decides where the interior starts.
        const i64 neighbourInset = std::max(insetOf(j - 1), insetOf(j + 1));
        if (neighbourInset > m_maxInset) {
            return r;
        }
        const i64 edge = std::max(inset, neighbourInset - 1);
        r.inner = {m_columns.first + edge + 1, m_columns.last - edge - 1};
        return r;
    }

private:
    // How many pixels row j of the box leaves out on each side; an
    // out-of-box row has no pixels at all.
    i64 insetOf(i64 j) const noexcept
    {
        if (j < 0 || j >= m_height) {
            return m_maxInset + 1;
        }
        // Offsets from the centre are doubled so even sizes stay integral:
        // u = 2 * column - (w - 1), v = 2 * row - (h - 1). A pixel is inside
        // when u^2 h^2 + v^2 w^2 <= w^2 h^2.
        const i64 v = std::abs(2 * j - (m_height - 1));
        if (v <= 1) {
            return 0;
        }
        i64 reach = 0;
        if (m_exact) {
            const u64 w = static_cast<u64>(m_width);
            const u64 h = static_cast<u64>(m_height);
            const u64 uv = static_cast<u64>(v);
            reach = static_cast<i64>(isqrt(w * w * (h - uv) * (h + uv)) / h);
        } else {
            // Each step is monotonic, so rows still narrow away from the
            // middle and the outline stays connected.
            const double t = static_cast<double>(v) / static_cast<double>(m_height);
            reach = static_cast<i64>(std::floor(static_cast<double>(m_width) * std::sqrt(std::max(0.0, 1.0 - t * t))));
        }
        reach = std::min(reach, m_width - 1);
        // Pixel offsets u share the parity of w - 1.
        if ((reach - (m_width - 1)) % 2 != 0) {
            --reach;
        }
        if (reach < 0) {
            return m_maxInset;
        }
        return (m_width - 1 - reach) / 2;
    }

    Span m_columns;
    Span m_rows;
    i64 m_width;
    i64 m_height;
    i64 m_maxInset;
    bool m_exact = true;
};

// Which outline pixels a partial arc keeps: those whose direction from the
// box centre lies counter-clockwise, as seen on screen with y downward, from
// the start ray to the end ray. Rays along the same direction give the whole
// ellipse.
class ArcSweep {
public:
    ArcSweep(const EllipseShape& shape, int xs, int ys, int xe, int ye) noexcept :
        m_centreX2(shape.centreX2()), m_centreY2(shape.centreY2()), m_start(angleOf(xs, ys))
    {
        m_sweep = angleOf(xe, ye) - m_start;
        if (m_sweep <= 0.0) {
            m_sweep += 2.0 * std::numbers::pi;
        }
    }

    bool contains(i64 x, i64 y) const noexcept
    {
        double a = angleOf(x, y) - m_start;
        if (a < 0.0) {
            a += 2.0 * std::numbers::pi;
        }
        return a <= m_sweep;
    }

private:
    double angleOf(i64 x, i64 y) const noexcept
    {
        // Screen y grows downward; flip it so a growing angle turns
        // counter-clockwise on screen.
        return std::atan2(static_cast<double>(m_centreY2 - 2 * y), static_cast<double>(2 * x - m_centreX2));
    }

    i64 m_centreX2;
    i64 m_centreY2;
    double m_start;
    double m_sweep = 0.0;
};

// Visits every outline pixel of the box that lies on the surface, once.
template <typename Visit> void forEachOutlinePixel(const Surface& s, const EllipseShape& shape, Visit visit)
{
    const Span rows = clip(shape.rows(), s.height());
    for (i64 y = rows.first; y <= rows.last; ++y) {
        const EllipseShape::Row r = shape.row(y);
        auto run = [&](i64 a, i64 b) {
            const Span xs = clip({a, b}, s.width());
            for (i64 x = xs.first; x <= xs.last; ++x) {
                visit(x, y);
            }
        };
        if (r.inner.empty()) {
            run(r.left, r.right);
        } else {
            run(r.left, r.inner.first - 1);
            run(r.inner.last + 1, r.right);
        }
    }
}

enum class Run { Row, Column };

// XORs the focus pattern onto the pixels of one border row or column: the
// pixels whose x + y is even, so the dots stay put while a box is dragged.
void xorFocusRun(Surface& s, Run kind, i64 fixed, Span along) noexcept
{
    const bool horizontal = kind == Run::Row;
    if (fixed < 0 || fixed >= (horizontal ? s.height() : s.width())) {
        return;
    }
    const Span run = clip(along, horizontal ? s.width() : s.height());
    if (run.empty()) {
        return;
    }
    for (i64 i = run.first + ((run.first + fixed) & 1); i <= run.last; i += 2) {
        (horizontal ? at(s, i, fixed) : at(s, fixed, i)) ^= focusXorMask;
    }
}

// Every step of a line, as far as any line reaches.
constexpr Span allSteps{0, INT64_MAX};
// Every coordinate a line between two points can have.
constexpr Span allCoordinates{INT_MIN, INT_MAX};

// Visits the pixels of the line from `from` to `to`, in order from the
// start and without the end pixel, that lie within the columns xs and the
// rows ys and are among the steps `steps` (step 0 is the start pixel).
// Every line the canvas draws, and every pixel of a line it tells, comes
// from here, so they agree pixel for pixel.
template <typename Visit> void forEachLinePixel(Point from, Point to, Span xs, Span ys, Span steps, Visit visit)
{
    const i64 dx = i64{to.x} - from.x;
    const i64 dy = i64{to.y} - from.y;
    if (dx == 0 && dy == 0) {
        return;
    }

    // Step one pixel at a time along the major axis; the minor coordinate is
    // the exact one rounded to nearest, with a tie going back toward the start
    // point. That makes (3,3)->(5,4) draw (3,3),(4,3), which keeps the pen
    // tool's short segments on the row or column it started from.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const i64 majorStart = xMajor ? from.x : from.y;
    const i64 minorStart = xMajor ? from.y : from.x;
    const i64 majorDelta = xMajor ? dx : dy;
    const i64 minorDelta = xMajor ? dy : dx;
    const i64 majorStep = majorDelta > 0 ? 1 : -1;
    const i64 minorStep = minorDelta >= 0 ? 1 : -1;
    const u64 length = static_cast<u64>(std::abs(majorDelta));
    const u64 rise = static_cast<u64>(std::abs(minorDelta));
    const Span majorRange = xMajor ? xs : ys;
    const Span minorRange = xMajor ? ys : xs;

    // Steps 0 .. length - 1 are drawn; step `length` is the end pixel, which
    // a line never draws. Clip the steps to where the major coordinate is in
    // range, so far-away endpoints cost nothing.
    i64 first = std::max<i64>(0, steps.first);
    i64 last = std::min(static_cast<i64>(length) - 1, steps.last);
    if (majorStep > 0) {
        first = std::max(first, majorRange.first - majorStart);
        last = std::min(last, majorRange.last - majorStart);
    } else {
        first = std::max(first, majorStart - majorRange.last);
        last = std::min(last, majorStart - majorRange.first);
    }
    if (first > last) {
        return;
    }

    // step * rise / length as quotient and remainder, advanced by addition;
    // step < length and rise <= length, both below 2^32, so nothing overflows.
    const u64 startProduct = static_cast<u64>(first) * rise;
    u64 quotient = startProduct / length;
    u64 remainder = startProduct % length;
    for (i64 step = first; step <= last; ++step) {
        // Round half down: only a remainder past the half moves on.
        const u64 offset = quotient + (2 * remainder > length ? 1 : 0);
        const i64 minor = minorStart + minorStep * static_cast<i64>(offset);
        if (minor >= minorRange.first && minor <= minorRange.last) {
            const i64 major = majorStart + majorStep * step;
            if (xMajor) {
                visit(major, minor);
            } else {
                visit(minor, major);
            }
        }
        remainder += rise;
        if (remainder >= length) {
            remainder -= length;
            ++quotient;
        }
    }
}

} // namespace

Surface::Surface(int width, int height, Colour fill) :
    m_width(std::max(width, 0)), m_height(std::max(height, 0)),
    m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill)
{
}

bool Surface::assignPixels(std::span<const Colour> pixels) noexcept
{
    if (pixels.size() != m_pixels.size())
        return false;
    std::ranges::copy(pixels, writablePixels().begin());
    return true;
}

void Surface::SetPixel(int x, int y, Colour c) noexcept
{
    if (contains(x, y)) {
        writableRow(y)[x] = c;
    }
}

Colour Surface::GetPixel(int x, int y) const noexcept { return contains(x, y) ? row(y)[x] : clInvalid; }

void Surface::MoveTo(int x, int y) noexcept { m_pos = {x, y}; }

void Surface::LineTo(int x, int y) noexcept
{
    const Point from = m_pos;
    m_pos = {x, y};
    const Pen p = pen;
    forEachLinePixel(from, m_pos, {0, i64{m_width} - 1}, {0, i64{m_height} - 1}, allSteps,
        [&](i64 px, i64 py) { applyPen(at(*this, px, py), p); });
}

void Surface::FillRect(const Rect& r) noexcept
{
    const Span xs = clip(boxSpan(r.left, r.right), m_width);
    const Span ys = clip(boxSpan(r.top, r.bottom), m_height);
    if (xs.empty() || ys.empty()) {
        return;
    }
    for (i64 y = ys.first; y <= ys.last; ++y) {
        Colour* line = writableRow(static_cast<int>(y));
        std::fill(line + xs.first, line + xs.last + 1, brush.color);
    }
}

void Surface::DrawFocusRect(const Rect& r) noexcept
{
    const Span xs = boxSpan(r.left, r.right);
    const Span ys = boxSpan(r.top, r.bottom);
    // A single pixel has no outline apart from itself; the editor relies on
    // this when it erases a one-pixel preview that was never drawn.
    if (xs.first == xs.last && ys.first == ys.last) {
        return;
    }
    // Top and bottom rows take the corners, the side columns only the pixels
    // between them, so no pixel is inverted twice even when edges coincide.
    xorFocusRun(*this, Run::Row, ys.first, xs);
    if (ys.last != ys.first) {
        xorFocusRun(*this, Run::Row, ys.last, xs);
    }
    const Span inner{ys.first + 1, ys.last - 1};
    if (!inner.empty()) {
        xorFocusRun(*this, Run::Column, xs.first, inner);
        if (xs.last != xs.first) {
            xorFocusRun(*this, Run::Column, xs.last, inner);
        }
    }
}

void Surface::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) noexcept
{
    const EllipseShape shape(left, top, right, bottom);
    const Pen p = pen;
    if (xs == xe && ys == ye) {
        forEachOutlinePixel(*this, shape, [&](i64 x, i64 y) { applyPen(at(*this, x, y), p); });
        return;
    }
    const ArcSweep sweep(shape, xs, ys, xe, ye);
    forEachOutlinePixel(*this, shape, [&](i64 x, i64 y) {
        if (sweep.contains(x, y)) {
            applyPen(at(*this, x, y), p);
        }
    });
}

void Surface::Ellipse(int left, int top, int right, int bottom) noexcept
{
    const EllipseShape shape(left, top, right, bottom);
    const Pen p = pen;
    forEachOutlinePixel(*this, shape, [&](i64 x, i64 y) { applyPen(at(*this, x, y), p); });
    // The interior is always painted by copying the brush, whatever the pen
    // mode; it never overlaps the outline.
    const Span rows = clip(shape.rows(), m_height);
    for (i64 y = rows.first; y <= rows.last; ++y) {
        const Span inner = clip(shape.row(y).inner, m_width);
        if (!inner.empty()) {
            Colour* line = writableRow(static_cast<int>(y));
            std::fill(line + inner.first, line + inner.last + 1, brush.color);
        }
    }
}

void Surface::ExtFloodFill(int x, int y, Colour c)
{
    const Colour fill = brush.color;
    // Painting c over c would change nothing and never finish.
    if (!contains(x, y) || fill == c || row(y)[x] != c) {
        return;
    }
    // Scanline fill with an explicit stack: each popped seed grows into its
    // whole horizontal run, then seeds the runs of c touching it above and
    // below. Filled pixels no longer match c, so each is filled once.
    std::vector<Point> seeds{{x, y}};
    while (!seeds.empty()) {
        const Point seed = seeds.back();
        seeds.pop_back();
        const Colour* line = row(seed.y);
        if (line[seed.x] != c) {
            continue;
        }
        int l = seed.x;
        while (l > 0 && line[l - 1] == c) {
            --l;
        }
        int r = seed.x;
        while (r + 1 < m_width && line[r + 1] == c) {
            ++r;
        }
        // Finding the run and its neighbours only reads; the fill alone writes.
        Colour* run = writableRow(seed.y);
        std::fill(run + l, run + r + 1, fill);
        for (const int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= m_height) {
                continue;
            }
            const Colour* next = row(ny);
            for (int i = l; i <= r; ++i) {
                if (next[i] == c && (i == l || next[i - 1] != c)) {
                    seeds.push_back({i, ny});
                }
            }
        }
    }
}

void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) noexcept
{
    const i64 x0 = std::max<i64>({0, -i64{dx}, -i64{sx}});
    const i64 x1 = std::min<i64>({w, i64{dst.width()} - dx, i64{src.width()} - sx});
    const i64 y0 = std::max<i64>({0, -i64{dy}, -i64{sy}});
    const i64 y1 = std::min<i64>({h, i64{dst.height()} - dy, i64{src.height()} - sy});
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * sizeof(Colour);
    auto copyRow = [&](i64 i) {
        // memmove, because a copy within one surface may overlap itself.
        std::memmove(
            dst.writableRow(static_cast<int>(dy + i)) + dx + x0, src.row(static_cast<int>(sy + i)) + sx + x0, bytes);
    };
    // Moving a block down within one surface must copy its bottom row first.
    if (&dst == &src && dy > sy) {
        for (i64 i = y1 - 1; i >= y0; --i) {
            copyRow(i);
        }
    } else {
        for (i64 i = y0; i < y1; ++i) {
            copyRow(i);
        }
    }
}

std::vector<Point> linePixels(Point from, Point to, const Rect& within)
{
    std::vector<Point> pixels;
    forEachLinePixel(from, to, boxSpan(within.left, within.right), boxSpan(within.top, within.bottom), allSteps,
        [&](i64 x, i64 y) { pixels.push_back({static_cast<int>(x), static_cast<int>(y)}); });
    return pixels;
}

std::int64_t lineLength(Point from, Point to) noexcept
{
    return std::max(std::abs(i64{to.x} - from.x), std::abs(i64{to.y} - from.y));
}

Point linePixel(Point from, Point to, std::int64_t step) noexcept
{
    const i64 length = lineLength(from, to);
    if (step <= 0)
        return from;
    if (step >= length)
        return to;
    Point pixel = from;
    forEachLinePixel(from, to, allCoordinates, allCoordinates, {step, step},
        [&](i64 x, i64 y) { pixel = {static_cast<int>(x), static_cast<int>(y)}; });
    return pixel;
}

} // namespace tesmora
