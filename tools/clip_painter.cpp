#include "tools/clip_painter.h"

#include <algorithm>
#include <cstddef>

namespace tesmora {

namespace {

// What the pen ink paints on the scratch: anything but the black it starts
// on.
constexpr Colour kScratchPen = clWhite;

} // namespace

ClipPainter::ClipPainter(Painter& inner, const Surface& image) :
    m_inner(inner), m_image(image), m_scratchState{.pen_color = kScratchPen},
    m_scratch(image.width(), image.height(), clBlack), m_scratchPainter(m_scratch, m_scratchState)
{
    m_scratchPainter.useInk(m_ink);
    m_flips.reserve(static_cast<std::size_t>(m_scratch.width()) * static_cast<std::size_t>(m_scratch.height()));
}

void ClipPainter::setSelection(const Selection& selection) noexcept
{
    m_selection = selection;
    m_clipping = !selection.empty() && !selection.isAll();
}

void ClipPainter::useInk(Ink ink)
{
    m_ink = ink;
    m_scratchPainter.useInk(ink);
    m_inner.useInk(ink);
}

void ClipPainter::dot(Point pixel)
{
    if (!m_clipping || m_selection.contains(pixel))
        m_inner.dot(pixel);
}

void ClipPainter::restore(Point pixel, const Surface& before)
{
    if (!m_clipping || m_selection.contains(pixel))
        m_inner.restore(pixel, before);
}

void ClipPainter::line(Point from, Point to)
{
    if (!m_clipping) {
        m_inner.line(from, to);
        return;
    }
    clearScratch();
    m_scratchPainter.line(from, to);
    putFigure(inkEffect());
}

void ClipPainter::rectangle(Point corner, Point opposite, FillMode fill)
{
    if (!m_clipping) {
        m_inner.rectangle(corner, opposite, fill);
        return;
    }
    clearScratch();
    m_scratchPainter.rectangle(corner, opposite, fill);
    // The preview ink paints a filled box in its colour; it flips nothing.
    putFigure(fill == FillMode::Filled && m_ink == Ink::Preview ? Effect::Fill : inkEffect());
}

void ClipPainter::focusRectangle(Point corner, Point opposite)
{
    if (!m_clipping) {
        m_inner.focusRectangle(corner, opposite);
        return;
    }
    clearScratch();
    m_scratchPainter.focusRectangle(corner, opposite);
    putFigure(Effect::Flip);
}

void ClipPainter::ellipse(Point corner, Point opposite, FillMode fill)
{
    if (!m_clipping) {
        m_inner.ellipse(corner, opposite, fill);
        return;
    }
    clearScratch();
    if (fill == FillMode::Outline || m_ink == Ink::Pen) {
        m_scratchPainter.ellipse(corner, opposite, fill);
        putFigure(inkEffect());
        return;
    }
    // The preview ink flips a filled ellipse's outline and paints its inside.
    // The outline goes first, as flips; the filled ellipse drawn over it on
    // the scratch then flips that outline back to black, since its outline
    // is exactly the same pixels, and leaves the inside alone there.
    m_scratchPainter.ellipse(corner, opposite, FillMode::Outline);
    putFigure(Effect::Flip);
    m_scratchPainter.ellipse(corner, opposite, FillMode::Filled);
    putFigure(Effect::Fill);
}

void ClipPainter::floodFill(Point seed)
{
    if (!m_clipping) {
        m_inner.floodFill(seed);
        return;
    }
    if (!m_selection.contains(seed) || !m_image.contains(seed.x, seed.y))
        return;
    // The surface's own fill finds the region on a copy of the image whose
    // unselected pixels are walled off in another colour, so the region
    // reaches as the plain fill does, only not past the selection's edge.
    // The pixels it repainted are the region.
    const Colour seedColour = m_image.GetPixel(seed.x, seed.y);
    const Colour wall = seedColour ^ 1u;
    const Colour filled = seedColour ^ 2u;
    m_scratch.assignPixels(m_image.pixels());
    for (int y = 0; y < m_scratch.height(); ++y) {
        Colour* row = m_scratch.writableRow(y);
        for (int x = 0; x < m_scratch.width(); ++x)
            if (!m_selection.contains({x, y}))
                row[x] = wall;
    }
    m_scratch.brush.color = filled;
    m_scratch.ExtFloodFill(seed.x, seed.y, seedColour);
    for (int y = 0; y < m_scratch.height(); ++y) {
        Colour* row = m_scratch.writableRow(y);
        const Colour* before = m_image.row(y);
        for (int x = 0; x < m_scratch.width(); ++x)
            row[x] = row[x] != before[x] && m_selection.contains({x, y}) ? kScratchPen : clBlack;
    }
    putFigure(Effect::Fill);
}

void ClipPainter::xorPixels(std::span<const XorPixel> pixels)
{
    if (!m_clipping) {
        m_inner.xorPixels(pixels);
        return;
    }
    m_flips.clear();
    for (const XorPixel& p : pixels)
        if (m_selection.contains(p.at))
            m_flips.push_back(p);
    if (!m_flips.empty())
        m_inner.xorPixels(m_flips);
}

void ClipPainter::clearScratch() noexcept { std::ranges::fill(m_scratch.writablePixels(), clBlack); }

void ClipPainter::putFigure(Effect effect)
{
    switch (effect) {
    case Effect::Paint: paintFigure(); break;
    case Effect::Flip: flipFigure(); break;
    case Effect::Fill: fillFigure(); break;
    }
}

void ClipPainter::paintFigure()
{
    for (int y = 0; y < m_scratch.height(); ++y) {
        const Colour* row = m_scratch.row(y);
        for (int x = 0; x < m_scratch.width(); ++x)
            if (row[x] != clBlack && m_selection.contains({x, y}))
                m_inner.dot({x, y});
    }
}

void ClipPainter::flipFigure()
{
    m_flips.clear();
    for (int y = 0; y < m_scratch.height(); ++y) {
        const Colour* row = m_scratch.row(y);
        for (int x = 0; x < m_scratch.width(); ++x)
            if (row[x] != 0 && m_selection.contains({x, y}))
                m_flips.push_back({{x, y}, row[x]});
    }
    if (!m_flips.empty())
        m_inner.xorPixels(m_flips);
}

void ClipPainter::fillFigure()
{
    for (int y = 0; y < m_scratch.height(); ++y) {
        const Colour* row = m_scratch.row(y);
        int x = 0;
        while (x < m_scratch.width()) {
            if (row[x] == clBlack || !m_selection.contains({x, y})) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < m_scratch.width() && row[x] != clBlack && m_selection.contains({x, y}))
                ++x;
            m_inner.rectangle({first, y}, {x - 1, y}, FillMode::Filled);
        }
    }
}

} // namespace tesmora
