#pragma once

#include "core/colour.h"

#include <QColor>
#include <QImage>
#include <QRgb>

#include <span>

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

// A width x height picture of row-major pixels, each made a screen pixel by
// pixelOf: one conversion for every place that turns pixels into a QImage.
template <auto pixelOf> QImage qImageOf(std::span<const Colour> pixels, int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const Colour* from = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            row[x] = pixelOf(from[x]);
    }
    return image;
}

} // namespace tesmora
