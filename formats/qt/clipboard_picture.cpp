#include "formats/qt/clipboard_picture.h"

#include "formats/byte_source.h"
#include "formats/olive_alpha.h"
#include "formats/qt/picture_file.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tesmora::picture {

namespace {

const QString kPngType = QStringLiteral("image/png");

} // namespace

std::unique_ptr<QMimeData> clipboardData(const Surface& image)
{
    const std::vector<std::uint8_t> png = encode(image, Format::Png);
    auto data = std::make_unique<QMimeData>();
    data->setData(kPngType, QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
    data->setImageData(toImage(image));
    return data;
}

std::optional<std::vector<Colour>> fromClipboard(const QMimeData& data, int width, int height)
{
    std::optional<std::vector<Colour>> pixels;
    if (data.hasFormat(kPngType)) {
        const QByteArray bytes = data.data(kPngType);
        MemorySource source(
            {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
        pixels = readFitted(source, width, height);
    }
    if (!pixels && data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData()).convertToFormat(QImage::Format_ARGB32);
        if (!image.isNull())
            pixels = fitArgb(reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(), image.height(),
                static_cast<std::size_t>(image.bytesPerLine() / 4), width, height);
    }
    return pixels;
}

namespace {

template <std::uint32_t (*pixelOf)(Colour)> QImage imageOf(const Surface& s, QImage::Format format)
{
    QImage img(s.width(), s.height(), format);
    for (int y = 0; y < s.height(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        const Colour* src = s.row(y);
        for (int x = 0; x < s.width(); ++x)
            dst[x] = pixelOf(src[x]);
    }
    return img;
}

} // namespace

QImage toImage(const Surface& s) { return imageOf<argbOf>(s, QImage::Format_ARGB32); }
QImage toScreenImage(const Surface& s) { return imageOf<premultipliedArgbOf>(s, QImage::Format_ARGB32_Premultiplied); }

} // namespace tesmora::picture
