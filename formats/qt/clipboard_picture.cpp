#include "formats/qt/clipboard_picture.h"

#include "core/byte_source.h"
#include "core/qt/qt_colour.h"
#include "formats/olive_alpha.h"
#include "formats/qt/picture_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tesmora::picture {

namespace {

const QString kPngType = QStringLiteral("image/png");
const QString kIcoType = QStringLiteral("image/ico");
const QString kQtImageType = QStringLiteral("application/x-qt-image");
const QString kImagePrefix = QStringLiteral("image/");
// Where a copied part of the image lay, as "x,y": private to this editor,
// and only believed beside the PNG it was copied with.
const QString kPlaceType = QStringLiteral("application/x-tesmora-place");

// Hands out the PNG and the picture types encoded only when a reader asks
// for one. It names the toolkit's image type only when told to, and
// hasImage() follows the names, so without it the platform plugins take
// every type's bytes from here.
class ClipboardPicture final : public QMimeData {
public:
    ClipboardPicture(QByteArray png, QByteArray ico, QImage image, QtImage qtImage, QByteArray place = {}) :
        m_png(std::move(png)), m_ico(std::move(ico)), m_image(std::move(image)), m_place(std::move(place))
    {
        // The types Qt offers for an image, PNG first, as it lists them.
        m_formats << kPngType;
        if (qtImage == QtImage::Offered)
            m_formats << kQtImageType;
        for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
            const QString type = kImagePrefix + QString::fromLatin1(format.toLower());
            if (!m_formats.contains(type))
                m_formats << type;
        }
        if (!m_place.isEmpty())
            m_formats << kPlaceType;
    }

    QStringList formats() const override { return m_formats; }
    bool hasFormat(const QString& type) const override { return m_formats.contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        if (!m_formats.contains(type))
            return {};
        if (type == kQtImageType) {
            const int id = preferred.id();
            if (id == QMetaType::QImage || id == QMetaType::QPixmap || id == QMetaType::QBitmap)
                return m_image;
            return m_png;
        }
        if (type == kPngType)
            return m_png;
        if (type == kPlaceType)
            return m_place;
        // Qt's own ICO would clear the colour of every transparent pixel.
        if (type == kIcoType)
            return m_ico;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, type.mid(kImagePrefix.size()).toLatin1().toUpper());
        if (!writer.write(m_image))
            return {};
        return bytes;
    }

private:
    QByteArray m_png;
    QByteArray m_ico;
    QImage m_image;
    QByteArray m_place;
    QStringList m_formats;
};

// The types that carry the pictures Open reads, the most exact first. The
// reader tells them apart by content, so a name that lies does no harm.
constexpr std::array kReadTypes{
    "image/png",
    "image/bmp",
    "image/x-bmp",
    "image/x-ms-bmp",
    "image/x-icon",
    "image/vnd.microsoft.icon",
    "image/ico",
    "image/x-ico",
    "image/cur",
    "image/x-win-bitmap",
};

std::optional<std::vector<Colour>> readBytes(const QByteArray& bytes, int width, int height)
{
    MemorySource source(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
    return readFitted(source, width, height);
}

std::optional<SizedPicture> readBytesAtMost(const QByteArray& bytes, int maxWidth, int maxHeight)
{
    MemorySource source(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
    return readAtMost(source, maxWidth, maxHeight);
}

// "x,y" with two small whole numbers, or nothing.
std::optional<Point> placeOf(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false;
    bool yOk = false;
    const int x = parts[0].toInt(&xOk);
    const int y = parts[1].toInt(&yOk);
    if (!xOk || !yOk || x < -4096 || y < -4096 || x > 4096 || y > 4096)
        return std::nullopt;
    return Point{x, y};
}

} // namespace

namespace {

// The picture's data, and where it lay when place is not empty.
std::unique_ptr<QMimeData> clipboardPicture(const Surface& picture, QtImage qtImage, QByteArray place)
{
    const auto bytes = [&](Format format) {
        const std::vector<std::uint8_t> encoded = encode(picture, format);
        return QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
    };
    return std::make_unique<ClipboardPicture>(
        bytes(Format::Png), bytes(Format::Ico), toImage(picture), qtImage, std::move(place));
}

} // namespace

std::unique_ptr<QMimeData> clipboardData(const Surface& image, QtImage qtImage)
{
    return clipboardPicture(image, qtImage, {});
}

std::unique_ptr<QMimeData> clipboardData(const Surface& picture, QtImage qtImage, Point place)
{
    return clipboardPicture(picture, qtImage, QByteArray::number(place.x) + ',' + QByteArray::number(place.y));
}

std::optional<ClipboardPiece> pieceFromClipboard(const QMimeData& data, int maxWidth, int maxHeight)
{
    const QStringList formats = data.formats();
    bool offered = false;
    std::optional<SizedPicture> picture;
    for (const char* wanted : kReadTypes) {
        for (const QString& type : formats) {
            if (picture || type.compare(QLatin1String(wanted), Qt::CaseInsensitive) != 0)
                continue;
            offered = true;
            picture = readBytesAtMost(data.data(type), maxWidth, maxHeight);
        }
    }
    if (!picture && !offered && formats.contains(kQtImageType))
        picture = readBytesAtMost(data.data(kQtImageType), maxWidth, maxHeight);
    if (!picture)
        return std::nullopt;
    ClipboardPiece piece{picture->width, picture->height, std::move(picture->pixels), std::nullopt};
    // Our own copy says where it came from; a picture fitted into the image
    // lies over all of it anyway.
    if (formats.contains(kPlaceType) && formats.contains(kPngType))
        piece.place = placeOf(data.data(kPlaceType));
    return piece;
}

bool holdsPicture(const QMimeData& data)
{
    const QStringList formats = data.formats();
    for (const QString& type : formats)
        if (type.startsWith(kImagePrefix, Qt::CaseInsensitive) || type == kQtImageType)
            return true;
    return false;
}

std::optional<std::vector<Colour>> fromClipboard(const QMimeData& data, int width, int height)
{
    // Asked for bytes, the platform plugins hand over what the other program
    // sent; only a request for an image would have the toolkit decode it.
    const QStringList formats = data.formats();
    bool offered = false;
    for (const char* wanted : kReadTypes) {
        for (const QString& type : formats) {
            if (type.compare(QLatin1String(wanted), Qt::CaseInsensitive) != 0)
                continue;
            offered = true;
            if (auto pixels = readBytes(data.data(type), width, height))
                return pixels;
        }
    }
    // The toolkit's own image type, as another Qt program sends it (PNG
    // through X11, BMP through Wayland), only when nothing better is there:
    // asked for it, Qt's reader side fetches the first picture type offered.
    if (!offered && formats.contains(kQtImageType))
        return readBytes(data.data(kQtImageType), width, height);
    return std::nullopt;
}

QImage toImage(const Surface& s) { return qImageOf<argbOf>(s.pixels(), s.width(), s.height(), QImage::Format_ARGB32); }

} // namespace tesmora::picture
