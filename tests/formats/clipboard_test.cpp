// The clipboard's pictures as the platform plugins hand them to other
// programs, and paste from crafted offers through the bounded reader only.
#include "formats/olive_alpha.h"
#include "formats/picture_encode.h"
#include "formats/qt/clipboard_picture.h"
#include "tests/support/crafted_payloads.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tesmora::picture {
namespace {

using bmp::testing::append;
using bmp::testing::Bytes;
using bmp::testing::pngChunk;
using bmp::testing::pngHeader;

const QString kQtImage = QStringLiteral("application/x-qt-image");

// The QByteArray constructor copies the bytes, so the result does not depend on the vector's
// lifetime.
QByteArray toQt(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// A failed write is not reported here; it leaves the array empty, which the copy test catches by
// requiring bytes for every offered type.
QByteArray saved(const QImage& image, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// What the X11 plugin sends for a type (QInternalMimeData::renderDataHelper):
// the data's bytes, or else the image saved in that format.
QByteArray sentOnX11(const QMimeData& data, const QString& type)
{
    QByteArray bytes = data.data(type);
    // Stored bytes win here, and the image is encoded only for a type that has none. The toolkit's
    // own type needs its format spelled out, since the text after its slash names no format, while
    // "image/bmp" gives "BMP".
    if (bytes.isEmpty() && data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        bytes =
            saved(image, type == kQtImage ? QByteArray("PNG") : type.mid(type.indexOf('/') + 1).toLatin1().toUpper());
    }
    return bytes;
}

// What the Wayland plugin sends (QWaylandMimeHelper::getByteArray): with an
// image in the data, every picture type is that image encoded afresh.
QByteArray sentOnWayland(const QMimeData& data, const QString& type)
{
    // The order is the reverse of sentOnX11: an attached image wins over stored bytes, so even a
    // type with bytes of its own is encoded again. BMP is used unless the writer lists the
    // upper-cased name after "image/".
    if (data.hasImage() && (type == kQtImage || type.startsWith(QLatin1String("image/")))) {
        QByteArray format = "BMP";
        const QByteArray asked = type.mid(6).toUpper().toLatin1();
        if (type.startsWith(QLatin1String("image/")) && QImageWriter::supportedImageFormats().contains(asked))
            format = asked;
        return saved(qvariant_cast<QImage>(data.imageData()), format);
    }
    return data.data(type);
}

// The marks are chosen to reveal mistakes: (12, 34, 56) has three different channels, so a swap
// shows, and the pixels in the first row and the far corner show a flip. The rest stays olive, the
// colour whose alpha is under test.
Surface drawing()
{
    Surface s(32, 32, clOlive);
    s.SetPixel(0, 0, clBlack);
    s.SetPixel(1, 0, rgb(255, 0, 0));
    s.SetPixel(2, 0, clWhite);
    s.SetPixel(3, 0, rgb(12, 34, 56));
    s.SetPixel(31, 31, rgb(0, 128, 0));
    return s;
}

// A platform pairs the choice of offering the toolkit's image with the function that imitates how
// its plugin sends data. The pairing matters, because sentOnWayland would replace the exported
// bytes if an image were attached.
struct Platform {
    const char* name;
    QtImage qtImage;
    std::function<QByteArray(const QMimeData&, const QString&)> sent;
};

class ClipboardCopy : public ::testing::TestWithParam<Platform> { };

TEST_P(ClipboardCopy, PngIsOursAndEveryColourTypeShowsTheDrawingOnOlive)
{
    const Surface image = drawing();
    const auto data = clipboardData(image, GetParam().qtImage);
    const QStringList formats = data->formats();
    for (const char* type : {"image/png", "image/bmp", "image/ppm"})
        EXPECT_TRUE(formats.contains(QLatin1String(type))) << type;
    EXPECT_EQ(formats.contains(kQtImage), GetParam().qtImage == QtImage::Offered);

    // Equality of the whole byte array, not just of the pixels, shows that the plugin passed the
    // stored bytes on without encoding them again.
    EXPECT_EQ(GetParam().sent(*data, QStringLiteral("image/png")), toQt(encode(image, Format::Png)))
        << "image/png carries the bytes Export writes";

    EXPECT_EQ(GetParam().sent(*data, QStringLiteral("image/ico")), toQt(encode(image, Format::Ico)))
        << "image/ico carries the bytes Export writes";

    // Types whose every pixel Qt reads back as written. The lossy and grey
    // ones need only be there, and so do icons and cursors, whose reader
    // clears what their mask hides.
    const QStringList exact{
        QStringLiteral("image/png"), QStringLiteral("image/bmp"), QStringLiteral("image/ppm"), kQtImage};
    // Each offered type must yield some bytes, so a type listed without data behind it fails even
    // when its pixels are not compared.
    for (const QString& type : formats) {
        SCOPED_TRACE(type.toStdString());
        const QByteArray bytes = GetParam().sent(*data, type);
        ASSERT_FALSE(bytes.isEmpty());
        if (!exact.contains(type))
            continue;
        const QImage read = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(read.size(), QSize(32, 32));
        // The converted image is ARGB32 and has an alpha channel whatever was read, so the second
        // decode is what tells whether the format itself carried one. Without alpha the wanted
        // pixel is made opaque, and olive is expected as 0xFF808000.
        const bool hasAlpha = read.hasAlphaChannel() && QImage::fromData(bytes).hasAlphaChannel();
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const Colour c = image.GetPixel(x, y);
                const QRgb want = hasAlpha ? argbOf(c) : (argbOf(c) | 0xFF000000u);
                // The count rises on every mismatch, but only the first three are printed, so a
                // wholly wrong picture does not flood the log with 1024 messages.
                if (read.pixel(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << std::hex << " read " << read.pixel(x, y) << " want "
                                  << want;
            }
        EXPECT_EQ(wrong, 0) << "olive must read (128,128,0) and drawn pixels keep their colour";
    }
}

INSTANTIATE_TEST_SUITE_P(Platforms, ClipboardCopy,
    ::testing::Values(
        Platform{"X11", QtImage::Offered, sentOnX11}, Platform{"Wayland", QtImage::Withheld, sentOnWayland}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardCopy, WithoutQtImageTheWaylandPluginFindsNoImageToReencode)
{
    const auto data = clipboardData(drawing(), QtImage::Withheld);
    // With no image attached, sentOnWayland falls through to the stored bytes.
    EXPECT_FALSE(data->hasImage());
    const auto offered = clipboardData(drawing(), QtImage::Offered);
    EXPECT_TRUE(offered->hasImage());
    const QImage plain = qvariant_cast<QImage>(offered->imageData());
    EXPECT_EQ(plain.format(), QImage::Format_ARGB32);
    // Nothing is drawn at (5, 5), so it shows the background: fully transparent, yet still
    // carrying olive's colour, for readers that drop the alpha.
    EXPECT_EQ(plain.pixel(5, 5), qRgba(128, 128, 0, 0));
}

// An offer as another program makes it: bytes under type names. Like Qt's
// own side of a foreign clipboard it names the toolkit's image type when it
// has a picture type Qt reads, and an image asked for is decoded by Qt; the
// paste must never ask for one.
class Offer : public QMimeData {
public:
    explicit Offer(QList<std::pair<QString, QByteArray>> offered) : m_offered(std::move(offered)) { }

    // The toolkit's type is added once, and only when some "image/" type is offered and it is not
    // listed already. QMimeData::hasImage() looks for that type, so it answers true for such an
    // offer without any decoding.
    QStringList formats() const override
    {
        QStringList list;
        for (const auto& [type, bytes] : m_offered)
            list << type;
        for (const auto& [type, bytes] : m_offered)
            if (type.startsWith(QLatin1String("image/")) && !list.contains(kQtImage)) {
                list << kQtImage;
                break;
            }
        return list;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

    // Both records are mutable because retrieveData is const and the test holds a const Offer.
    mutable QStringList asked;
    mutable int imagesDecoded = 0;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        asked << type;
        QByteArray bytes;
        // An exact type match always takes the bytes. A request for the toolkit's type otherwise
        // gets the first non-empty "image/" entry: with a PNG and then a BMP offered, the PNG is
        // kept, because bytes is no longer empty when the BMP comes up.
        for (const auto& [offeredType, offeredBytes] : m_offered)
            if (offeredType == type || (type == kQtImage && bytes.isEmpty() && offeredType.startsWith("image/")))
                bytes = offeredBytes;
        if (preferred.id() == QMetaType::QImage || preferred.id() == QMetaType::QPixmap) {
            // Counting here catches each request for a ready-made image, whichever type name it
            // came under.
            ++imagesDecoded;
            return QImage::fromData(bytes);
        }
        return bytes;
    }

private:
    QList<std::pair<QString, QByteArray>> m_offered;
};

// Wraps a PNG as the single picture of an icon. The directory takes 6 bytes and its entry 8 + 4 +
// 4 = 16, so the picture starts at 22, the offset stored in the entry.
Bytes icoHolding(const Bytes& png)
{
    Bytes ico{0, 0, 1, 0, 1, 0};
    Bytes entry{32, 32, 0, 0, 1, 0, 32, 0};
    appendLe32(entry, static_cast<std::uint32_t>(png.size()));
    appendLe32(entry, 22);
    append(ico, entry);
    append(ico, png);
    return ico;
}

struct Paste {
    std::string name;
    QList<std::pair<QString, QByteArray>> offered;
    // Whether the paste must give the drawing's pixels; false means it must give nothing at all.
    bool read;
};

void PrintTo(const Paste& p, std::ostream* out) { *out << p.name; }

std::vector<Paste> pastes()
{
    const Surface image = drawing();
    const QByteArray png = toQt(encode(image, Format::Png));
    const QByteArray bmp = toQt(encode(image, Format::Bmp));
    const QByteArray ico = toQt(encode(image, Format::Ico));

    // The header claims 32 by 32, which at 8 bits and four channels needs 32 * (1 + 128) = 4128
    // bytes, but the data inflates to 16 MiB. Checking the claimed size alone would not stop it.
    Bytes bombPng = pngHeader(32, 32, 8, 6);
    append(bombPng, pngChunk("IDAT", bmp::testing::zlibOf(Bytes(std::size_t{1} << 24, 0))));
    append(bombPng, pngChunk("IEND", {}));
    // The opposite case: little data under a header that claims 16384 squared, which at four bytes
    // a pixel is 1 GiB, so the claimed size has to be refused.
    Bytes hugePng = pngHeader(16384, 16384, 8, 6);
    append(hugePng, pngChunk("IDAT", bmp::testing::zlibOf(Bytes(1024, 0))));
    append(hugePng, pngChunk("IEND", {}));
    // A progressive decoder goes over the picture again for each scan, so 50000 scans cost a great
    // deal of work although the dimensions stay modest.
    const Bytes manyScans = bmp::testing::withRepeatedScans(bmp::testing::progressiveJpeg(1024), 50000);
    const QByteArray jpegBomb = toQt(manyScans);
    const QByteArray bmpJpegBomb = toQt(bmp::testing::bmpWithPayload(4, manyScans)); // BI_JPEG

    const auto png_ = QStringLiteral("image/png");
    // Rows marked true all hold the same drawing, so one comparison serves them. They also fix
    // that content outranks the type's name and that a refused entry does not end the search. The
    // GIF passes its length of 10 because it contains zero bytes, at which a plain C string would
    // stop.
    return {
        {"OurPng", {{png_, png}}, true},
        {"Bmp", {{QStringLiteral("image/bmp"), bmp}}, true},
        {"BmpUnderGtksName", {{QStringLiteral("image/x-MS-bmp"), bmp}}, true},
        {"Ico", {{QStringLiteral("image/vnd.microsoft.icon"), ico}}, true},
        {"BmpNamedPngIsToldByContent", {{png_, bmp}}, true},
        {"RefusedPngThenAGoodBmp", {{png_, toQt(bombPng)}, {QStringLiteral("image/bmp"), bmp}}, true},
        {"OnlyQtImageBytesFromAnotherQtProgram", {{kQtImage, png}}, true},
        {"PngInflatingTo16MiB", {{png_, toQt(bombPng)}}, false},
        {"PngOf16384Squared", {{png_, toQt(hugePng)}}, false},
        {"IcoHoldingAPngBomb", {{QStringLiteral("image/x-icon"), toQt(icoHolding(bombPng))}}, false},
        {"JpegOfManyScansNamedPng", {{png_, jpegBomb}}, false},
        {"OnlyJpeg", {{QStringLiteral("image/jpeg"), jpegBomb}}, false},
        {"BmpCarryingAJpegOfManyScans", {{QStringLiteral("image/bmp"), bmpJpegBomb}}, false},
        {"Gif", {{QStringLiteral("image/gif"), QByteArray("GIF89a\x20\0\x20\0", 10)}}, false},
    };
}

class ClipboardPaste : public ::testing::TestWithParam<Paste> { };

TEST_P(ClipboardPaste, ReadsOnlyBytesThroughTheBoundedReader)
{
    const Offer offer(GetParam().offered);
    // This holds for the refused rows too: holdsPicture speaks for what is offered, not for
    // whether the paste will succeed.
    EXPECT_TRUE(holdsPicture(offer));
    const auto pixels = fromClipboard(offer, 32, 32);
    // Checked before the result, so a paste that reached the right pixels through Qt's decoder
    // still fails, and the message lists the types it asked for.
    EXPECT_EQ(offer.imagesDecoded, 0) << "asked Qt to decode an image; asked for "
                                      << offer.asked.join(' ').toStdString();
    ASSERT_EQ(pixels.has_value(), GetParam().read);
    if (pixels) {
        const Surface image = drawing();
        EXPECT_EQ(*pixels, std::vector<Colour>(image.pixels().begin(), image.pixels().end()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offers, ClipboardPaste, ::testing::ValuesIn(pastes()), [](const auto& info) { return info.param.name; });

TEST(ClipboardPaste, TheToolkitsImageAloneIsRefusedAndTextIsNoPicture)
{
    QMimeData image;
    // setImageData stores a finished QImage under the toolkit's type with no encoded bytes beside
    // it, so there is a picture to announce but nothing for the reader to parse.
    image.setImageData(QImage(64, 64, QImage::Format_ARGB32));
    EXPECT_TRUE(holdsPicture(image));
    EXPECT_FALSE(fromClipboard(image, 32, 32)) << "nothing bounds the decoding that made it";

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(holdsPicture(text));
    EXPECT_FALSE(holdsPicture(QMimeData()));
}

TEST(ClipboardPaste, CopyThenPasteIsExactWithAndWithoutTheToolkitsImage)
{
    const Surface image = drawing();
    // The result must be the same either way, so the attached image may not influence the paste.
    // The comparison covers the olive background as well, which has to come back from its
    // transparent form as the same colour.
    for (QtImage qtImage : {QtImage::Offered, QtImage::Withheld}) {
        const auto pixels = fromClipboard(*clipboardData(image, qtImage), 32, 32);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(*pixels, std::vector<Colour>(image.pixels().begin(), image.pixels().end()));
    }
}

} // namespace
} // namespace tesmora::picture
