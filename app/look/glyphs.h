#pragma once

#include "surface/canvas.h"

#include <QIcon>
#include <QPixmap>

namespace tesmora {

// A picture drawn on a surface, such as a tool's (tools/tool_table.h), as a
// button shows it: olive is transparent.
QPixmap glyphPixmap(const Surface& s);

// The arrow of a bar's button for the items that do not fit.
QPixmap extensionGlyph(Qt::Orientation orientation);

// The window icon: the word ICON above a small window, 32 x 32 and scaled
// copies of the same design.
QImage iconImage();
// The same design at size x size, as the window and the desktop show it.
QImage iconImage(int size);
// The window's own icon, in the sizes title bars and task bars draw: the
// window hands every size to the X server as it maps, and the desktop takes
// larger ones from the installed icons, which the desktop entry names.
inline constexpr int kWindowIconSizes[] = {16, 22, 24, 32, 48, 64};
QIcon windowIcon();

} // namespace tesmora
