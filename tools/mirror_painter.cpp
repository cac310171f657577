#include "tools/mirror_painter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace tesmora {

namespace {

// What the pen ink paints on the scratch: anything but the black it starts
// on.
constexpr Colour kScratchPen = clWhite;

// One way of turning the whole image over: not at all, left-right,
// top-bottom or both, in the order the copies are made.
struct Reflection {
    bool leftRight;
    bool topBottom;
};
constexpr std::array<Reflection, 4> kReflections{{{false, false}, {true, false}, {false, true}, {true, true}}};

bool isOn(Reflection r, Mirror mirror) noexcept
{
    return (!r.leftRight || mirror.leftRight) && (!r.topBottom || mirror.topBottom);
}

// The coordinate turned over in an axis of the image size pixels long. One
// so far out that its image would not fit in an int is held at the end of
// the range; no pointer gets anywhere near.
int turnedOver(int v, int size) noexcept
{
    const std::int64_t image = std::int64_t{size} - 1 - v;
    return static_cast<int>(
        std::clamp<std::int64_t>(image, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Point reflect(Point p, Reflection r, int width, int height) noexcept
{
    return {r.leftRight ? turnedOver(p.x, width) : p.x, r.topBottom ? turnedOver(p.y, height) : p.y};
}

// The pixels a box given by two corners covers, whichever way round they
// are: the rectangle and the ellipse of a box depend on nothing else.
struct Extent {
    Point topLeft;
    Point bottomRight;
    friend bool operator==(const Extent&, const Extent&) = default;
};

Extent extentOf(Point corner, Point opposite) noexcept
{
    return {{std::min(corner.x, opposite.x), std::min(corner.y, opposite.y)},
        {std::max(corner.x, opposite.x), std::max(corner.y, opposite.y)}};
}

// Up to four things, each kept once: a figure's places among its mirror
// images, where two of them can coincide.
template <typename T> class Distinct {
public:
    // False when the thing is there already.
    bool add(const T& item) noexcept
    {
        const std::span<const T> kept = std::span(m_items).first(m_count);
        if (std::ranges::find(kept, item) != kept.end())
            return false;
        m_items[m_count++] = item;
        return true;
    }

private:
    std::array<T, kReflections.size()> m_items{};
    std::size_t m_count = 0;
};

} // namespace

MirrorPainter::MirrorPainter(Painter& inner, int width, int height) :
    m_inner(inner), m_width(std::max(width, 0)), m_height(std::max(height, 0)),
    m_scratchState{.pen_color = kScratchPen}, m_scratch(m_width, m_height, clBlack),
    m_scratchPainter(m_scratch, m_scratchState), m_flipped(m_width, m_height, 0)
{
    m_scratchPainter.useInk(m_ink);
    m_flips.reserve(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
}

void MirrorPainter::useInk(Ink ink)
{
    m_ink = ink;
    m_scratchPainter.useInk(ink);
    m_inner.useInk(ink);
}

void MirrorPainter::dot(Point pixel)
{
    if (!m_mirror.any()) {
        m_inner.dot(pixel);
        return;
    }
    Distinct<Point> done;
    for (const Reflection r : kReflections) {
        const Point image = reflect(pixel, r, m_width, m_height);
        if (isOn(r, m_mirror) && done.add(image))
            m_inner.dot(image);
    }
}

void MirrorPainter::restore(Point pixel, const Surface& before)
{
    if (!m_mirror.any()) {
        m_inner.restore(pixel, before);
        return;
    }
    // Each image of the pixel takes back the colour it had itself.
    Distinct<Point> done;
    for (const Reflection r : kReflections) {
        const Point image = reflect(pixel, r, m_width, m_height);
        if (isOn(r, m_mirror) && done.add(image))
            m_inner.restore(image, before);
    }
}

void MirrorPainter::line(Point from, Point to)
{
    if (!m_mirror.any()) {
        m_inner.line(from, to);
        return;
    }
    clearScratch();
    m_scratchPainter.line(from, to);
    putFigure(inkEffect());
}

void MirrorPainter::rectangle(Point corner, Point opposite, FillMode fill)
{
    if (!m_mirror.any()) {
        m_inner.rectangle(corner, opposite, fill);
        return;
    }
    if (fill == FillMode::Filled && m_ink == Ink::Preview) {
        filledPreview(Shape::Rectangle, corner, opposite);
        return;
    }
    clearScratch();
    m_scratchPainter.rectangle(corner, opposite, fill);
    putFigure(inkEffect());
}

void MirrorPainter::focusRectangle(Point corner, Point opposite)
{
    if (!m_mirror.any()) {
        m_inner.focusRectangle(corner, opposite);
        return;
    }
    // The dots sit on the pixels whose x + y is even, and an image 32
    // pixels wide turns them onto odd ones: drawing from reflected corners
    // would dot the gaps instead.
    clearScratch();
    m_scratchPainter.focusRectangle(corner, opposite);
    putFigure(Effect::Flip);
}

void MirrorPainter::ellipse(Point corner, Point opposite, FillMode fill)
{
    if (!m_mirror.any()) {
        m_inner.ellipse(corner, opposite, fill);
        return;
    }
    if (fill == FillMode::Filled && m_ink == Ink::Preview) {
        filledPreview(Shape::Ellipse, corner, opposite);
        return;
    }
    clearScratch();
    m_scratchPainter.ellipse(corner, opposite, fill);
    putFigure(inkEffect());
}

void MirrorPainter::floodFill(Point seed)
{
    if (!m_mirror.any()) {
        m_inner.floodFill(seed);
        return;
    }
    // One after the other: a mirrored seed that the fills before it already
    // painted finds the pen colour there and fills nothing more.
    Distinct<Point> done;
    for (const Reflection r : kReflections) {
        const Point image = reflect(seed, r, m_width, m_height);
        if (isOn(r, m_mirror) && done.add(image))
            m_inner.floodFill(image);
    }
}

void MirrorPainter::xorPixels(std::span<const XorPixel> pixels)
{
    if (!m_mirror.any()) {
        m_inner.xorPixels(pixels);
        return;
    }
    clearScratch();
    for (const XorPixel& p : pixels) {
        if (m_scratch.contains(p.at.x, p.at.y))
            m_scratch.writableRow(p.at.y)[p.at.x] ^= p.mask;
    }
    putFigure(Effect::Flip);
}

void MirrorPainter::filledPreview(Shape shape, Point corner, Point opposite)
{
    // The preview ink paints a filled shape's inside in its colour instead
    // of flipping it, so no preview can take the copies away again, and no
    // tool draws one. Each copy goes to the inner painter as the shape of
    // the reflected box instead, which is its exact reflection: a box's
    // rectangle and ellipse are symmetric within it. Coinciding copies are
    // drawn once, since an ellipse's outline flips.
    Distinct<Extent> done;
    for (const Reflection r : kReflections) {
        const Point a = reflect(corner, r, m_width, m_height);
        const Point b = reflect(opposite, r, m_width, m_height);
        if (!isOn(r, m_mirror) || !done.add(extentOf(a, b)))
            continue;
        switch (shape) {
        case Shape::Rectangle: m_inner.rectangle(a, b, FillMode::Filled); break;
        case Shape::Ellipse: m_inner.ellipse(a, b, FillMode::Filled); break;
        }
    }
}

void MirrorPainter::forgetPreviews() noexcept
{
    // Called on every event between strokes, mirror or not: clear only what
    // a preview left.
    if (!m_anyFlipped)
        return;
    std::ranges::fill(m_flipped.writablePixels(), 0);
    m_anyFlipped = false;
}

void MirrorPainter::clearScratch() noexcept { std::ranges::fill(m_scratch.writablePixels(), clBlack); }

void MirrorPainter::putFigure(Effect effect)
{
    switch (effect) {
    case Effect::Paint: paintFigure(); break;
    case Effect::Flip: flipFigure(); break;
    }
}

void MirrorPainter::paintFigure()
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (withMirrorImages(m_scratch, x, y) != clBlack)
                m_inner.dot({x, y});
}

void MirrorPainter::flipFigure()
{
    // The scratch becomes the sum of the flips with this figure's; each
    // pixel of the image goes from showing the old sum with its mirror
    // images to showing the new one.
    const std::span<Colour> sum = m_scratch.writablePixels();
    const std::span<const Colour> before = m_flipped.pixels();
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] ^= before[i];
    m_flips.clear();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (const Colour mask = withMirrorImages(m_flipped, x, y) ^ withMirrorImages(m_scratch, x, y); mask != 0)
                m_flips.push_back({{x, y}, mask});
    m_flipped.assignPixels(m_scratch.pixels());
    m_anyFlipped = true;
    if (!m_flips.empty())
        m_inner.xorPixels(m_flips);
}

Colour MirrorPainter::withMirrorImages(const Surface& s, int x, int y) const noexcept
{
    const Colour* row = s.row(y);
    const int turnedX = m_width - 1 - x;
    Colour c = row[x];
    if (m_mirror.leftRight)
        c |= row[turnedX];
    if (m_mirror.topBottom) {
        const Colour* turnedRow = s.row(m_height - 1 - y);
        c |= turnedRow[x];
        if (m_mirror.leftRight)
            c |= turnedRow[turnedX];
    }
    return c;
}

} // namespace tesmora
