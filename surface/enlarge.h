#pragma once

#include "surface/canvas.h"

namespace tesmora {

// The image at a whole multiple of its size: each pixel becomes a block of
// factor x factor pixels of its colour, so nothing is blended and every
// edge stays where it was. A factor below 1 is taken as 1.
Surface enlarged(const Surface& image, int factor);

} // namespace tesmora
