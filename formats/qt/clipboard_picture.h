#pragma once

#include "core/colour.h"
#include "surface/canvas.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace tesmora::picture {

// The image as it goes on the clipboard: PNG, in which olive is transparent,
// for the programs that read it, and a plain image for those that take
// nothing else.
std::unique_ptr<QMimeData> clipboardData(const Surface& image);

// The picture the clipboard holds, fitted into width x height and made
// opaque as Open does: its PNG, read by our own reader, or else its plain
// image. Nothing when it holds neither.
std::optional<std::vector<Colour>> fromClipboard(const QMimeData& data, int width, int height);

// A surface as a picture in which olive is transparent and every other
// pixel opaque, as the clipboard carries it. Olive keeps its colour under
// alpha 0, so a reader that drops alpha still sees the drawing on olive.
QImage toImage(const Surface& s);

// The same for the screen (the buttons and the icon): premultiplied, so
// transparent pixels are 0 whatever they were.
QImage toScreenImage(const Surface& s);

} // namespace tesmora::picture
