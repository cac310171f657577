#pragma once

#include "surface/canvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tesmora {

// The three surfaces behind the editor: the 32 x 32 document, its eight-fold
// magnified view with the pixel grid, and the hidden checkpoint for Undo.
class Surfaces {
public:
    static constexpr int kImageSize = 32;
    static constexpr int kZoom = 8;
    static constexpr int kViewSize = kImageSize * kZoom;

    Surface Image1{kImageSize, kImageSize};
    Surface Image2{kViewSize, kViewSize};
    Surface buck_bmp{kImageSize, kImageSize};

    // Set by the window: carries out every pending repaint before it returns,
    // so the user sees each step of a drag as it happens.
    std::function<void()> repaintNow;

    // Copies between the surfaces by mode name ("buckup", "copy", "restore",
    // compared whole and case-sensitively; any other name copies nothing),
    // then draws the grid and repaints.
    void copy_bmp(std::string_view mode);

    // Black grid lines on every eighth row and column of the magnified view.
    void waku();

    // Fills both visible surfaces with the transparent colour, takes the
    // checkpoint, gives both the brush colour and draws the grid.
    void blank(Colour transparent, Colour brush);

    // The Image2 pixels that copy_bmp, waku and blank changed since the last
    // call, as boxes made of whole kZoom x kZoom blocks, none overlapping, so
    // the window repaints no more of the view than that; empty when nothing
    // changed. Pixels written into Image2 any other way are not in them.
    std::vector<Rect> takeViewChanges();

private:
    // Rebuilds Image2 from src, magnified, with the grid.
    void showInView(const Surface& src);
    // The same for the usual sizes, writing only the view pixels that
    // differ; false when the sizes or the pen are not the usual ones.
    bool showInViewFast(const Surface& src);
    // Builds every view row and writes those that differ.
    void showWholeView(const Surface& src);
    // Shows in the view the document pixels that differ from m_viewSource.
    void showChangedPixels(const Surface& src);
    void viewChanged(const Rect& box) noexcept;
    void viewChanged(int band, std::uint32_t blocks) noexcept;
    void repaint();

    // The document pixels the view was last built from by showInViewFast,
    // and the view's write count just after. While the count holds, nothing
    // else wrote into the view, so only the document pixels that differ from
    // these need showing.
    std::array<Colour, kImageSize * kImageSize> m_viewSource{};
    // No view has been built yet while this is a count the view never has.
    std::uint64_t m_viewWrites = ~std::uint64_t{0};

    // For each band of kZoom view rows, one bit for each block of kZoom
    // columns with changes; what lies past the usual view size counts with
    // the last band and block.
    std::array<std::uint32_t, kImageSize> m_viewChanges{};
};

} // namespace tesmora
