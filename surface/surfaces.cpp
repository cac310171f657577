#include "surface/surfaces.h"

#include <algorithm>
#include <array>
#include <bit>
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
    // pixel elsewhere. A drag step changes a handful of document pixels, so
    // only those are shown anew, unless something else wrote into the view
    // since: then every row is rebuilt and the stray pixels replaced.
    if (src.width() != kImageSize || src.height() != kImageSize || Image2.width() != kViewSize ||
        Image2.height() != kViewSize || Image2.pen.mode != PenMode::Copy)
        return false;

    if (Image2.writeCount() == m_viewWrites) {
        showChangedPixels(src);
    } else {
        showWholeView(src);
        for (int sy = 0; sy < kImageSize; ++sy)
            std::copy_n(src.row(sy), kImageSize, m_viewSource.begin() + sy * kImageSize);
    }
    // waku leaves the pen black and its position at the end of its last line.
    Image2.pen.color = clBlack;
    Image2.MoveTo(kViewSize, kViewSize);
    m_viewWrites = Image2.writeCount();
    return true;
}

void Surfaces::showChangedPixels(const Surface& src)
{
    // Only the inside of a changed pixel's block is written; the grid around
    // it is already there.
    constexpr std::size_t rowBytes = kImageSize * sizeof(Colour);
    for (int sy = 0; sy < kImageSize; ++sy) {
        const Colour* s = src.row(sy);
        Colour* shown = m_viewSource.data() + sy * kImageSize;
        if (std::memcmp(s, shown, rowBytes) == 0)
            continue;
        std::uint32_t changed = 0;
        for (int sx = 0; sx < kImageSize; ++sx) {
            if (s[sx] != shown[sx]) {
                changed |= 1u << sx;
                shown[sx] = s[sx];
            }
        }
        for (int i = 1; i < kZoom; ++i) {
            Colour* row = Image2.row(sy * kZoom + i);
            for (std::uint32_t bits = changed; bits != 0; bits &= bits - 1) {
                const int sx = std::countr_zero(bits);
                std::fill_n(row + sx * kZoom + 1, kZoom - 1, s[sx]);
            }
        }
        viewChanged(sy, changed);
    }
}

void Surfaces::showWholeView(const Surface& src)
{
    using Row = std::array<Colour, kViewSize>;
    Row gridRow;
    gridRow.fill(clBlack);
    Row pixelRow;
    constexpr std::size_t blockBytes = kZoom * sizeof(Colour);
    // Writes one view row and notes the 8-pixel blocks that changed. The
    // whole row is compared, so pixels written into the view any other way
    // are found and replaced too.
    auto put = [&](int y, const Row& want) {
        Colour* row = Image2.row(y);
        const Colour* w = want.data();
        if (std::memcmp(row, w, sizeof want) == 0)
            return;
        std::uint32_t changed = 0;
        for (int b = 0; b < kImageSize; ++b) {
            if (std::memcmp(row + b * kZoom, w + b * kZoom, blockBytes) != 0) {
                std::memcpy(row + b * kZoom, w + b * kZoom, blockBytes);
                changed |= 1u << b;
            }
        }
        viewChanged(y / kZoom, changed);
    };
    for (int sy = 0; sy < kImageSize; ++sy) {
        const Colour* s = src.row(sy);
        for (int sx = 0; sx < kImageSize; ++sx) {
            const auto block = pixelRow.begin() + static_cast<std::ptrdiff_t>(sx) * kZoom;
            *block = clBlack;
            std::fill(block + 1, block + kZoom, s[sx]);
        }
        put(sy * kZoom, gridRow);
        for (int i = 1; i < kZoom; ++i)
            put(sy * kZoom + i, pixelRow);
    }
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

std::vector<Rect> Surfaces::takeViewChanges()
{
    // Each run of changed blocks in a band is one box; the last band and
    // block reach to the edges of a view larger than usual.
    std::vector<Rect> boxes;
    const int w = std::max(Image2.width(), kViewSize);
    const int h = std::max(Image2.height(), kViewSize);
    for (int band = 0; band < kImageSize; ++band) {
        // 64 bits, so that shifting past the last block stays defined.
        std::uint64_t blocks = m_viewChanges[static_cast<std::size_t>(band)];
        const int top = band * kZoom;
        const int bottom = band == kImageSize - 1 ? h : top + kZoom;
        while (blocks != 0) {
            const int first = std::countr_zero(blocks);
            const int end = first + std::countr_one(blocks >> first);
            boxes.push_back({first * kZoom, top, end == kImageSize ? w : end * kZoom, bottom});
            blocks &= ~((std::uint64_t{1} << end) - 1);
        }
    }
    m_viewChanges = {};
    return boxes;
}

void Surfaces::viewChanged(int band, std::uint32_t blocks) noexcept
{
    m_viewChanges[static_cast<std::size_t>(band)] |= blocks;
}

void Surfaces::viewChanged(const Rect& box) noexcept
{
    if (isEmpty(box))
        return;
    const auto cellOf = [](int v) { return std::clamp(v / kZoom, 0, kImageSize - 1); };
    const int first = cellOf(box.left);
    const int last = cellOf(box.right - 1);
    // Bits first..last; shifting a 32-bit one by 32 is undefined, so the mask
    // is built in 64 bits.
    const auto blocks =
        static_cast<std::uint32_t>(((std::uint64_t{1} << (last + 1)) - 1) & ~((std::uint64_t{1} << first) - 1));
    for (int band = cellOf(box.top); band <= cellOf(box.bottom - 1); ++band)
        viewChanged(band, blocks);
}

void Surfaces::repaint()
{
    if (repaintNow)
        repaintNow();
}

} // namespace tesmora
