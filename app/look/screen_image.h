#pragma once

#include "surface/canvas.h"

#include <QImage>

namespace tesmora {

// A surface as the screen shows a picture of it (the buttons, the window
// icon, the history's rows): olive is transparent and every other pixel
// opaque, premultiplied, so transparent pixels are 0 whatever they were.
QImage toScreenImage(const Surface& s);

} // namespace tesmora
