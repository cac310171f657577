#pragma once

#include "core/editor_state.h"
#include "surface/canvas.h"
#include "tools/painter.h"

namespace tesmora {

// The painter that draws into the document itself, with its pen: the ink
// is the pen's colour and mode, and the filled shapes and the flood fill
// lend the pen's colour to the brush for the moment they paint.
class ImagePainter final : public Painter {
public:
    // The pen colour is the editor's, read at each use.
    ImagePainter(Surface& image, const EditorState& state) noexcept : m_image(image), m_state(state) { }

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
    Surface& m_image;
    const EditorState& m_state;
};

} // namespace tesmora
