#pragma once

#include "core/editor_state.h"
#include "surface/canvas.h"
#include "surface/selection.h"
#include "tools/image_painter.h"
#include "tools/painter.h"

#include <span>
#include <vector>

namespace tesmora {

// Stands in front of another painter and lets through only the pixels of a
// selection. Each figure is drawn once on a private scratch image the size
// of the document, and what it covers there goes on:
//
// - in the pen ink, every selected pixel the figure covers is painted with
//   the inner painter's dot, in the pen colour;
// - in the preview ink, and for the focus rectangle whatever the ink, the
//   bits the figure flips at the selected pixels go in one xorPixels call.
//   Leaving out a pixel depends on the selection alone, so a preview drawn
//   again takes away exactly what it showed, inside and across the edge;
// - the preview ink paints the inside of a filled shape rather than flipping
//   it: that inside goes on as filled one-row rectangles in the ink.
//
// A flood fill fills the region of the seed's colour that is 4-connected to
// the seed through pixels of that colour within the selection, reading the
// image as it stands at the fill; a seed outside the selection fills
// nothing.
//
// With nothing selected, or everything, every call goes to the inner painter
// unchanged, so the tools draw exactly as without it.
//
// Mirror drawing within a selection wraps this painter in the mirror
// painter: the mirror makes the copies and this one clips each of them to
// the selection. The other way round the mirror would reflect the figure
// already clipped, and its copies would land outside the selection.
class ClipPainter final : public Painter {
public:
    // image is the one the inner painter draws on; the flood fill reads it.
    ClipPainter(Painter& inner, const Surface& image);
    ClipPainter(const ClipPainter&) = delete;
    ClipPainter& operator=(const ClipPainter&) = delete;

    // A preview on the image was clipped to the selection it was drawn
    // with; change it only while none is there.
    void setSelection(const Selection& selection) noexcept;
    const Selection& selection() const noexcept { return m_selection; }

    void useInk(Ink ink) override;
    void dot(Point pixel) override;
    void line(Point from, Point to) override;
    void rectangle(Point corner, Point opposite, FillMode fill) override;
    void focusRectangle(Point corner, Point opposite) override;
    void ellipse(Point corner, Point opposite, FillMode fill) override;
    void floodFill(Point seed) override;
    void xorPixels(std::span<const XorPixel> pixels) override;
    void restore(Point pixel, const Surface& before) override;

private:
    // How the pixels drawn on the scratch go onto the image.
    enum class Effect { Paint, Flip, Fill };

    Effect inkEffect() const noexcept { return m_ink == Ink::Pen ? Effect::Paint : Effect::Flip; }
    void clearScratch() noexcept;
    // Puts the selected pixels of the figure on the scratch on the inner
    // painter.
    void putFigure(Effect effect);
    void paintFigure();
    void flipFigure();
    // In the ink's colour, as one-row filled rectangles.
    void fillFigure();

    Painter& m_inner;
    const Surface& m_image;
    Selection m_selection;
    // Whether any pixel is left out: not when nothing or everything is
    // selected.
    bool m_clipping = false;
    Ink m_ink = Ink::Pen;
    // The scratch's own pen colour: any colour but black, on which the
    // scratch starts, so every pixel the pen ink paints stands out.
    EditorState m_scratchState;
    Surface m_scratch;
    ImagePainter m_scratchPainter;
    // Reused by each flip, so drawing allocates nothing.
    std::vector<XorPixel> m_flips;
};

} // namespace tesmora
