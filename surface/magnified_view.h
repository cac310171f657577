#pragma once

#include "core/image_size.h"
#include "surface/canvas.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tesmora {

// The magnified view of the 32 x 32 image: every image pixel as an 8 x 8
// block, with black grid lines on every eighth row and column. A drag step
// changes a handful of image pixels, so the view keeps what it last showed
// and writes only the blocks of the pixels that differ; it also records which
// blocks changed, so the window repaints no more of the view than those.
class MagnifiedView {
public:
    static constexpr int kImageSize = tesmora::kImageSize;
    static constexpr int kZoom = tesmora::kZoom;
    static constexpr int kViewSize = tesmora::kViewSize;

    // The blocks of one band of kZoom view rows are the bits of one 32-bit
    // mask.
    static_assert(kImageSize <= 32, "one bit per block in a 32-bit mask");

    // view is kViewSize x kViewSize, keeps its copy-mode pen and outlives
    // this.
    explicit MagnifiedView(Surface& view) noexcept : m_view(view) { }

    // Makes the view exactly what a stretch of the kImageSize x kImageSize
    // image over the whole view followed by the grid (waku) would draw, and
    // leaves the view's pen as waku leaves it.
    void show(const Surface& image);

    // Everything in the view may have changed: pixels were written into it
    // other than by show().
    void changedEverywhere() noexcept;

    // The view pixels changed since the last call, as boxes made of whole
    // kZoom x kZoom blocks, none overlapping; empty when nothing changed.
    // Pixels written into the view other than by show() are in them only
    // after changedEverywhere(), or once a show() has replaced them.
    std::vector<Rect> takeChanges();

private:
    // Writes the blocks of the image pixels that differ from m_shown.
    void showChangedPixels(const Surface& image);
    // Builds every view row and writes those that differ.
    void rebuild(const Surface& image);
    void blocksChanged(int band, std::uint32_t blocks) noexcept;

    Surface& m_view;

    // The image pixels the view last showed, and the view's write count just
    // after. While the count holds, nothing else wrote into the view, so only
    // the image pixels that differ from these need showing; once it moves,
    // the next show() rebuilds the view and replaces whatever was written.
    std::array<Colour, kImageSize * kImageSize> m_shown{};
    // A count the view never has: nothing has been shown yet.
    static constexpr std::uint64_t kNeverShown = ~std::uint64_t{0};
    std::uint64_t m_writesAfterShow = kNeverShown;

    // For each band of kZoom view rows, one bit for each block of kZoom
    // columns with changes.
    std::array<std::uint32_t, kImageSize> m_changedBlocks{};
};

} // namespace tesmora
