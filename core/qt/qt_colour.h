#pragma once

#include "core/colour.h"

#include <QColor>
#include <QRgb>

namespace tesmora {

// The pixel the surface colour shows as on screen: red and blue swap
// places and the pixel is opaque. Plain bit operations, so a row of them
// converts quickly.
inline QRgb toQRgb(Colour c)
{
    return 0xFF000000u | (c & 0x0000FF00u) | ((c & 0x000000FFu) << 16) | ((c >> 16) & 0x000000FFu);
}
inline QColor toQColor(Colour c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline Colour fromQColor(const QColor& c)
{
    return rgb(
        static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()));
}
// The surface colour of a screen pixel; its alpha is dropped.
inline Colour fromQRgb(QRgb p)
{
    return rgb(
        static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)), static_cast<std::uint8_t>(qBlue(p)));
}

} // namespace tesmora
