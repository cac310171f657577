#pragma once

#include "core/colour.h"
#include "surface/canvas.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace tesmora::picture {

// Whether the clipboard's data names the toolkit's own image type. Qt's
// Wayland plugin answers every picture request by encoding that image
// afresh, so there the data must not carry it for our own bytes to be the
// ones sent; the X11 plugin sends the bytes the data gives.
enum class QtImage { Offered, Withheld };

// The image as it goes on the clipboard: image/png and image/ico are our
// own encoder's, the files Export writes, in which olive is transparent;
// every other picture type the toolkit can write (BMP, PPM, ...) is that
// image encoded by the toolkit with olive kept under alpha 0, so a reader
// that cannot take alpha still sees the drawing on olive.
std::unique_ptr<QMimeData> clipboardData(const Surface& image, QtImage qtImage);
// The same for a part of the image: the picture of any size, and where its
// top-left pixel lay, so a paste here puts it back in its place.
std::unique_ptr<QMimeData> clipboardData(const Surface& picture, QtImage qtImage, Point place);

// True when the clipboard offers a picture of any type, read or not.
bool holdsPicture(const QMimeData& data);

// The picture the clipboard holds, fitted into width x height and made
// opaque as Open does. Only the bytes of the types that carry what Open
// reads (PNG, BMP, ICO, CUR) are taken, and only through Open's bounded
// reader: never the toolkit's own image, whose decoding nothing bounds.
// Nothing when no such picture is there or the reader refuses it.
std::optional<std::vector<Colour>> fromClipboard(const QMimeData& data, int width, int height);

// The picture the clipboard holds at its own size when it is at most
// maxWidth x maxHeight, otherwise fitted into that; read as fromClipboard()
// reads. place is where this editor copied it from, when it did.
struct ClipboardPiece {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
    std::optional<Point> place;
};
std::optional<ClipboardPiece> pieceFromClipboard(const QMimeData& data, int maxWidth, int maxHeight);

// A surface as a picture in which olive is transparent and every other
// pixel opaque, as the clipboard carries it. Olive keeps its colour under
// alpha 0, so a reader that drops alpha still sees the drawing on olive.
QImage toImage(const Surface& s);

} // namespace tesmora::picture
