/*
 * Decodes a whole picture payload with Qt's image loader and passes it to a row sink from top to
 * bottom, each pixel reduced to its red, green and blue.
 */
#include "document/embedded_decoders.h"

#include <QImage>

#include <limits>
#include <vector>

namespace tesmora {

bool decodeEmbedded(std::span<const std::uint8_t> payload, bmp::RowSink& sink)
{
    // The length goes to loadFromData as an int, and a larger size would not survive the cast.
    if (payload.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    QImage image;
    if (!image.loadFromData(payload.data(), static_cast<int>(payload.size())))
        return false;
    // Format_RGB32 holds one 32-bit QRgb per pixel whatever the payload used, which is what makes
    // the pointer cast on each scan line below valid.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.width() > bmp::kMaxSide || image.height() > bmp::kMaxSide)
        return false;
    if (!sink.begin(image.width(), image.height()))
        return false;
    std::vector<Colour> row(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[static_cast<std::size_t>(x)] = rgb(static_cast<std::uint8_t>(qRed(src[x])),
                static_cast<std::uint8_t>(qGreen(src[x])), static_cast<std::uint8_t>(qBlue(src[x])));
        sink.row(y, row);
    }
    return true;
}

} // namespace tesmora
