#pragma once

#include "tools/tools.h"

#include <QIcon>
#include <QPixmap>

namespace tesmora {

// The tool buttons' pictures, drawn in a 16-colour palette on olive, which
// the buttons show as transparent.
QPixmap toolGlyph(Tool tool);

// The window icon: the word ICON above a small window, 32 x 32 and scaled
// copies of the same design.
QImage iconImage();
QIcon windowIcon();

} // namespace tesmora
