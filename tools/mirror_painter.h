#pragma once

#include "core/editor_state.h"
#include "surface/canvas.h"
#include "tools/image_painter.h"
#include "tools/mirror.h"
#include "tools/painter.h"

#include <span>
#include <vector>

namespace tesmora {

// Stands in front of another painter and, while a mirror is on, draws each
// figure together with its mirror images. The copies are the reflections of
// the figure's very pixels, never the figure drawn again from reflected
// corners, which could rasterize differently (the dotted focus rectangle
// does). So each figure is drawn once on a private scratch image the size of
// the document, then:
//
// - in the pen ink, every pixel the figure or a mirror image covers is
//   painted in the pen colour with the inner painter's dot, since the pen
//   ink paints whole figures, filled ones too, in that colour;
// - in the preview ink, and for the focus rectangle whatever the ink, the
//   scratch holds the bits the figure flips at each pixel. The painter keeps
//   the sum of all the flips drawn so far, as they would stand unmirrored,
//   and the image shows at each pixel the OR of that sum there and at the
//   pixel's mirror images: copies that overlap show as their union, not
//   cancelled, even where one figure meets another's copy, and a figure
//   drawn again is gone, its copies with it. Each figure changes the image
//   with one xorPixels call.
//
// A flood fill starts from the seed, then from each of its mirror images,
// each fill reading its seed colour after the ones before it ran. With the
// mirror off every call goes to the inner painter unchanged.
class MirrorPainter final : public Painter {
public:
    // width and height are the document's; the mirror axes run through its
    // middle.
    MirrorPainter(Painter& inner, int width, int height);
    MirrorPainter(const MirrorPainter&) = delete;
    MirrorPainter& operator=(const MirrorPainter&) = delete;

    // The previews on the image were drawn with the mirror they were drawn
    // with; change it only while none is there.
    void setMirror(Mirror mirror) noexcept { m_mirror = mirror; }
    Mirror mirror() const noexcept { return m_mirror; }
    // From now on no preview is on the image: a stroke cut short, its image
    // replaced under it, leaves nothing behind for the next one.
    void forgetPreviews() noexcept;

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
    enum class Effect { Paint, Flip };
    enum class Shape { Rectangle, Ellipse };

    Effect inkEffect() const noexcept { return m_ink == Ink::Pen ? Effect::Paint : Effect::Flip; }
    // A filled shape in the preview ink, which is not all XOR.
    void filledPreview(Shape shape, Point corner, Point opposite);
    void clearScratch() noexcept;
    // Puts the figure on the scratch, with its mirror images, on the inner
    // painter.
    void putFigure(Effect effect);
    void paintFigure();
    void flipFigure();
    // The pixel at (x, y) ORed with those of its mirror images.
    Colour withMirrorImages(const Surface& s, int x, int y) const noexcept;

    Painter& m_inner;
    int m_width;
    int m_height;
    Mirror m_mirror;
    Ink m_ink = Ink::Pen;
    // The scratch's own pen colour: any colour but black, on which the
    // scratch starts, so every pixel the pen ink paints stands out.
    EditorState m_scratchState;
    Surface m_scratch;
    ImagePainter m_scratchPainter;
    // The bits all the previews now on the image flip, unmirrored.
    Surface m_flipped;
    // Whether m_flipped may hold anything but zeros.
    bool m_anyFlipped = false;
    // Reused by each flip, so drawing allocates nothing.
    std::vector<XorPixel> m_flips;
};

} // namespace tesmora
