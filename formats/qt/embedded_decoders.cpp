/*
 * Decodes a PNG or JPEG payload with Qt and passes it on as rows of editor colours. The payload's
 * first bytes choose the decoder, and the limits on its work are checked before Qt sees the data.
 * A null QImage stands for every refusal or failure on the way, which decodeEmbedded() turns into
 * false.
 */
#include "formats/qt/embedded_decoders.h"

#include "core/qt/qt_colour.h"
#include "formats/jpeg_payload.h"
#include "formats/png_file.h"
#include "formats/png_payload.h"

#include <QImage>

#include <algorithm>
#include <limits>
#include <vector>

namespace tesmora {

namespace {

constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8};

bool startsWith(std::span<const std::uint8_t> payload, std::span<const std::uint8_t> prefix)
{
    return payload.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), payload.begin());
}

QImage load(std::span<const std::uint8_t> bytes, const char* format)
{
    QImage image;
    // loadFromData() is given the length as an int, so a longer payload is left undecoded and the
    // image stays null.
    if (bytes.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format);
    return image;
}

// Each payload goes only to the decoder for its own format, and only once
// its work is known to be bounded by its picture.
QImage decodeBounded(std::span<const std::uint8_t> payload)
{
    if (png::hasSignature(payload)) {
        const std::optional<std::vector<std::uint8_t>> png = boundedPng(payload);
        return png ? load(*png, "PNG") : QImage();
    }
    if (startsWith(payload, kJpegStart))
        return jpegScanCount(payload) <= kMaxJpegScans ? load(payload, "JPEG") : QImage();
    return {};
}

} // namespace

bool decodeEmbedded(std::span<const std::uint8_t> payload, bmp::RowSink& sink)
{
    QImage image = decodeBounded(payload);
    if (image.isNull())
        return false;
    // With 32 bits a pixel, each scan line can be read as an array of QRgb below.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.width() > bmp::kMaxSide || image.height() > bmp::kMaxSide)
        return false;
    if (!sink.begin(image.width(), image.height()))
        return false;
    // One buffer serves all rows, top to bottom, so a sink must copy what it wants to keep.
    std::vector<Colour> row(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[static_cast<std::size_t>(x)] = fromQRgb(src[x]);
        sink.row(y, row);
    }
    return true;
}

} // namespace tesmora
