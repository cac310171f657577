#pragma once

#include <QFont>

namespace tesmora {

// The window's face, ＭＳ Ｐゴシック, at a height in pixels; where it is not
// installed, the first stand-in for it that is.
QFont uiFont(int pixelHeight);

} // namespace tesmora
