#include "surface/surfaces.h"

namespace tesmora {

namespace {
Rect wholeOf(const Surface& s) { return Rect{0, 0, s.width(), s.height()}; }
} // namespace

void Surfaces::copy_bmp(std::string_view mode)
{
    if (mode == "buckup") {
        BitBlt(buck_bmp, 0, 0, kImageSize, kImageSize, Image1, 0, 0);
    } else if (mode == "copy") {
        StretchBlt(Image2, wholeOf(Image2), Image1, wholeOf(Image1));
    } else if (mode == "restore") {
        BitBlt(Image1, 0, 0, kImageSize, kImageSize, buck_bmp, 0, 0);
        StretchBlt(Image2, wholeOf(Image2), buck_bmp, wholeOf(buck_bmp));
    }
    waku();
    repaint();
}

void Surfaces::waku()
{
    const int w = Image2.width();
    const int h = Image2.height();
    Image2.pen.color = clBlack;
    // The last line of each run lies just outside the surface and is clipped.
    for (int a = 0; a <= w / kZoom; ++a) {
        Image2.MoveTo(a * kZoom, 0);
        Image2.LineTo(a * kZoom, h);
    }
    for (int a = 0; a <= h / kZoom; ++a) {
        Image2.MoveTo(0, a * kZoom);
        Image2.LineTo(w, a * kZoom);
    }
}

void Surfaces::blank(Colour transparent, Colour brush)
{
    Image1.brush.color = transparent;
    Image1.FillRect(wholeOf(Image1));
    Image2.brush.color = transparent;
    Image2.FillRect(wholeOf(Image2));
    copy_bmp("buckup");
    Image1.brush.color = brush;
    Image2.brush.color = brush;
    waku();
}

void Surfaces::repaint()
{
    if (repaintNow)
        repaintNow();
}

} // namespace tesmora
