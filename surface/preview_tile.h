#pragma once

#include "surface/canvas.h"

namespace tesmora::preview {

// What shows through the image's transparent pixels, the olive ones: one
// colour, or a checkerboard of two in squares of kCheckerSquare pixels.
struct Backdrop {
    Colour colour = clWhite;
    // The other squares' colour; the same as colour for a plain backdrop.
    Colour squares = clWhite;
};

inline constexpr int kCheckerSquare = 8;
// Around the pictures of a tile and between them.
inline constexpr int kMargin = 8;

// Where the pictures of one tile lie, in pixels of the screen from the
// tile's top-left corner, one above the other and centred: the image at its
// real size, at twice its size, and nine copies of it at real size side by
// side, three by three, as a file view or a tiled pattern shows them.
struct TileLayout {
    int width = 0;
    int height = 0;
    Rect actual;
    Rect doubled;
    Rect tiled;
};

// The smallest tile for an image of the size: the pictures with kMargin
// around them and between them.
int tileWidth(int imageWidth);
int tileHeight(int imageHeight);

// The pictures of an imageWidth x imageHeight image laid out in a tile of
// width x height screen pixels: centred, or from the top-left corner when
// the tile is smaller than the smallest tile.
TileLayout tileLayout(int imageWidth, int imageHeight, int width, int height);

// The tile as the screen shows it, one surface pixel a screen pixel: the
// backdrop everywhere, and over it the pictures of the image, in which
// every olive pixel lets the backdrop through and every other pixel keeps
// its colour. The checkerboard starts at the tile's corner.
Surface composeTile(const Surface& image, const Backdrop& backdrop, const TileLayout& layout);

} // namespace tesmora::preview
