#include "surface/surfaces.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tesmora {

namespace {
Rect wholeOf(const Surface& s) { return Rect{0, 0, s.width(), s.height()}; }
bool isEmpty(const Rect& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }
} // namespace

void Surfaces::copy_bmp(std::string_view mode)
{
    if (mode == "buckup") {
        BitBlt(buck_bmp, 0, 0, kImageSize, kImageSize, Image1, 0, 0);
        waku();
    } else if (mode == "copy") {
        showInView(Image1);
    } else if (mode == "restore") {
        BitBlt(Image1, 0, 0, kImageSize, kImageSize, buck_bmp, 0, 0);
        showInView(buck_bmp);
    } else {
        waku();
    }
    repaint();
}

void Surfaces::showInView(const Surface& src)
{
    if (showInViewFast(src))
        return;
    StretchBlt(Image2, wholeOf(Image2), src, wholeOf(src));
    viewChanged(wholeOf(Image2));
    waku();
}

bool Surfaces::showInViewFast(const Surface& src)
{
    // Exactly what StretchBlt and waku draw for an eight-fold enlargement
    // with a copy-mode pen: black on every eighth row and column, the source
    // pixel elsewhere. Each view row is built once and compared before it is
    // written, so a drag step reads the view but writes only what changed.
    if (src.width() != kImageSize || src.height() != kImageSize || Image2.width() != kViewSize ||
        Image2.height() != kViewSize || Image2.pen.mode != PenMode::Copy)
        return false;

    using Row = std::array<Colour, kViewSize>;
    Row gridRow;
    gridRow.fill(clBlack);
    Row pixelRow;
    // Writes one view row and notes what changed. Where the row differs is
    // guessed from the source pixels that changed since the view was last
    // built here; the guess is checked, so pixels written into the view any
    // other way are found and replaced too.
    auto put = [&](int y, const Row& want, int guessLeft, int guessRight) {
        Colour* row = Image2.row(y);
        const Colour* w = want.data();
        const auto bytes = [](int pixels) { return static_cast<std::size_t>(pixels) * sizeof(Colour); };
        if (std::memcmp(row, w, sizeof want) == 0)
            return;
        int left = guessLeft;
        int right = guessRight;
        if (left >= right || std::memcmp(row, w, bytes(left)) != 0 ||
            std::memcmp(row + right, w + right, bytes(kViewSize - right)) != 0) {
            left = 0;
            while (row[left] == w[left])
                ++left;
            right = kViewSize;
            while (row[right - 1] == w[right - 1])
                --right;
        }
        std::memcpy(row + left, w + left, bytes(right - left));
        viewChanged({left, y, right, y + 1});
    };
    for (int sy = 0; sy < kImageSize; ++sy) {
        const Colour* s = src.row(sy);
        Colour* shown = m_viewSource.data() + static_cast<std::ptrdiff_t>(sy) * kImageSize;
        int first = kImageSize;
        int last = -1;
        for (int sx = 0; sx < kImageSize; ++sx) {
            const auto block = pixelRow.begin() + static_cast<std::ptrdiff_t>(sx) * kZoom;
            *block = clBlack;
            std::fill(block + 1, block + kZoom, s[sx]);
            if (s[sx] != shown[sx]) {
                first = std::min(first, sx);
                last = sx;
            }
        }
        std::copy(s, s + kImageSize, shown);
        put(sy * kZoom, gridRow, 0, 0);
        for (int i = 1; i < kZoom; ++i)
            put(sy * kZoom + i, pixelRow, first * kZoom, (last + 1) * kZoom);
    }
    // waku leaves the pen black and its position at the end of its last line.
    Image2.pen.color = clBlack;
    Image2.MoveTo(kViewSize, kViewSize);
    return true;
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
    viewChanged(wholeOf(Image2));
}

void Surfaces::blank(Colour transparent, Colour brush)
{
    Image1.brush.color = transparent;
    Image1.FillRect(wholeOf(Image1));
    Image2.brush.color = transparent;
    Image2.FillRect(wholeOf(Image2));
    viewChanged(wholeOf(Image2));
    copy_bmp("buckup");
    Image1.brush.color = brush;
    Image2.brush.color = brush;
    waku();
}

Surfaces::ViewChanges Surfaces::takeViewChanges() noexcept
{
    const ViewChanges changes = m_viewChanges;
    m_viewChanges = {};
    return changes;
}

void Surfaces::viewChanged(const Rect& box) noexcept
{
    if (isEmpty(box))
        return;
    // Rows past the usual view height, should Image2 ever be larger, go
    // with the last band.
    const auto bandOf = [](int y) { return std::clamp(y / kZoom, 0, kImageSize - 1); };
    for (int band = bandOf(box.top); band <= bandOf(box.bottom - 1); ++band) {
        Rect& b = m_viewChanges[static_cast<std::size_t>(band)];
        const int top = std::max(box.top, band * kZoom);
        const int bottom = band == kImageSize - 1 ? box.bottom : std::min(box.bottom, (band + 1) * kZoom);
        if (isEmpty(b))
            b = {box.left, top, box.right, bottom};
        else
            b = {std::min(b.left, box.left), std::min(b.top, top), std::max(b.right, box.right),
                std::max(b.bottom, bottom)};
    }
}

void Surfaces::repaint()
{
    if (repaintNow)
        repaintNow();
}

} // namespace tesmora
