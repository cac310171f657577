#pragma once

#include "surface/canvas.h"

#include <functional>
#include <string_view>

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

private:
    void repaint();
};

} // namespace tesmora
