#include "surface/preview_tile.h"

#include <algorithm>

namespace tesmora::preview {

namespace {

// The pictures, as each pixel's side in screen pixels and the copies of the
// image across and down.
constexpr int kDoubled = 2;
constexpr int kCopies = 3;

Rect box(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Paints the image into the box of the tile, each image pixel a block of
// scale x scale, the image repeated across the whole box. A step repaints
// every tile, so the rows are walked in runs rather than a division a pixel.
void paintPicture(Surface& tile, const Surface& image, const Rect& at, int scale)
{
    const int top = std::max(at.top, 0);
    const int bottom = std::min(at.bottom, tile.height());
    const int left = std::max(at.left, 0);
    const int right = std::min(at.right, tile.width());
    if (left >= right || image.width() <= 0 || image.height() <= 0)
        return;
    for (int y = top; y < bottom; ++y) {
        const Colour* src = image.row((y - at.top) / scale % image.height());
        Colour* dst = tile.writableRow(y);
        for (int x = at.left; x < right;) {
            for (int i = 0; i < image.width() && x < right; ++i) {
                // Olive is the editor's transparent colour, as in every
                // file with alpha the editor writes.
                const Colour c = src[i];
                for (int k = 0; k < scale; ++k, ++x) {
                    if (c != clOlive && x >= left && x < right)
                        dst[x] = c;
                }
            }
        }
    }
}

} // namespace

int tileWidth(int imageWidth) { return kMargin + kCopies * std::max(imageWidth, 0) + kMargin; }

int tileHeight(int imageHeight)
{
    const int h = std::max(imageHeight, 0);
    return kMargin + h + kMargin + kDoubled * h + kMargin + kCopies * h + kMargin;
}

TileLayout tileLayout(int imageWidth, int imageHeight, int width, int height)
{
    const int w = std::max(imageWidth, 0);
    const int h = std::max(imageHeight, 0);
    TileLayout layout{std::max(width, 0), std::max(height, 0), {}, {}, {}};
    // The pictures' column, centred; whole pixels, so a picture's edges fall
    // on the screen's pixels.
    const int left = std::max(0, (layout.width - tileWidth(w)) / 2) + kMargin;
    const int top = std::max(0, (layout.height - tileHeight(h)) / 2) + kMargin;
    const int column = kCopies * w;
    layout.actual = box(left + (column - w) / 2, top, w, h);
    const int doubledTop = layout.actual.bottom + kMargin;
    layout.doubled = box(left + (column - kDoubled * w) / 2, doubledTop, kDoubled * w, kDoubled * h);
    layout.tiled = box(left, layout.doubled.bottom + kMargin, column, kCopies * h);
    return layout;
}

Surface composeTile(const Surface& image, const Backdrop& backdrop, const TileLayout& layout)
{
    Surface tile(layout.width, layout.height, backdrop.colour);
    if (backdrop.squares != backdrop.colour) {
        for (int y = 0; y < tile.height(); ++y) {
            Colour* row = tile.writableRow(y);
            // Every other square of the row, starting with the first or the
            // second as the row of squares goes.
            for (int x = (y / kCheckerSquare) % 2 == 0 ? kCheckerSquare : 0; x < tile.width(); x += 2 * kCheckerSquare)
                std::fill(row + x, row + std::min(x + kCheckerSquare, tile.width()), backdrop.squares);
        }
    }
    paintPicture(tile, image, layout.actual, 1);
    paintPicture(tile, image, layout.doubled, kDoubled);
    paintPicture(tile, image, layout.tiled, 1);
    return tile;
}

} // namespace tesmora::preview
