/*
 * Maps a surface's pixels through premultipliedArgbOf into a QImage whose format must match that
 * premultiplied output.
 */
#include "app/look/screen_image.h"

#include "core/qt/qt_colour.h"
#include "formats/olive_alpha.h"

namespace tesmora {

QImage toScreenImage(const Surface& s)
{
    return qImageOf<premultipliedArgbOf>(s.pixels(), s.width(), s.height(), QImage::Format_ARGB32_Premultiplied);
}

} // namespace tesmora
