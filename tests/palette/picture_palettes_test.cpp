// Pictures as palettes: the distinct colours of any picture Open reads, in
// reading order, at the picture's own size, with the toolkit's decoders Open
// uses behind our own.

#include "formats/bmp.h"
#include "formats/icon_file.h"
#include "formats/png_file.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"
#include "palette/palette_reader.h"
#include "palette/picture_colours.h"
#include "palette_test_support.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace tesmora::palette {
namespace {

using testing::Bytes;

const PictureDecoders kDecoders{decodeEmbedded, png::decode};

Surface surfaceOf(int width, int height, const std::function<Colour(int, int)>& colour)
{
    Surface s(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            s.SetPixel(x, y, colour(x, y));
    }
    return s;
}

// The picture in each format Open reads: BMP is stored bottom row first,
// the others top row first.
struct Encoded {
    const char* format;
    Bytes bytes;
};

std::vector<Encoded> encodings(const Surface& s)
{
    return {{"BMP", bmp::encode(s)}, {"PNG", png::encode(s)}, {"ICO", icon::encode(s)}};
}

Palette paletteOf(const Result& result)
{
    if (const Error* error = std::get_if<Error>(&result)) {
        ADD_FAILURE() << "refused: " << *error;
        return {};
    }
    return std::get<Palette>(result);
}

TEST(PicturePalettes, GiveDistinctColoursInReadingOrderWhicheverWayTheRowsAreStored)
{
    const Colour a = rgb(200, 10, 10);
    const Colour b = rgb(10, 200, 10);
    const Colour c = rgb(10, 10, 200);
    const Colour d = rgb(90, 90, 90);
    const Colour e = rgb(250, 250, 0);
    const Colour f = rgb(0, 250, 250);
    const Colour rows[3][3] = {
        {a, b, c},
        {d, a, e},
        {e, f, b},
    };
    const Surface picture = surfaceOf(3, 3, [&](int x, int y) { return rows[y][x]; });
    for (const Encoded& encoded : encodings(picture)) {
        SCOPED_TRACE(encoded.format);
        EXPECT_EQ(paletteOf(readPalette(encoded.bytes, kDecoders)), (Palette{"", {a, b, c, d, e, f}}));
    }
}

TEST(PicturePalettes, KeepEveryColourOfAStripWiderThanTheImage)
{
    // Fitted into 32 x 32 as Open fits it, pairs of these would merge.
    const Surface strip = surfaceOf(64, 1, [](int x, int) { return rgb(static_cast<std::uint8_t>(x * 4), 1, 2); });
    std::vector<Colour> expected(strip.pixels().begin(), strip.pixels().end());
    for (const Encoded& encoded : encodings(strip)) {
        SCOPED_TRACE(encoded.format);
        EXPECT_EQ(paletteOf(readPalette(encoded.bytes, kDecoders)).colours, expected);
    }
}

TEST(PicturePalettes, KeepTheFirst4096ColoursInReadingOrder)
{
    // 8192 colours, every one different: the top half's are kept, even when
    // the bottom half is read first.
    const Surface picture = surfaceOf(128, 64, [](int x, int y) {
        return rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y));
    });
    const std::vector<Colour> topHalf(picture.pixels().begin(), picture.pixels().begin() + 128 * 32);
    for (const Encoded& encoded : {Encoded{"BMP", bmp::encode(picture)}, Encoded{"PNG", png::encode(picture)}}) {
        SCOPED_TRACE(encoded.format);
        EXPECT_EQ(paletteOf(readPalette(encoded.bytes, kDecoders)).colours, topHalf);
    }

    // A colour of the bottom half that also ends the top half keeps its
    // place there.
    Surface repeated = picture;
    repeated.SetPixel(127, 31, picture.GetPixel(0, 63));
    std::vector<Colour> expected = topHalf;
    expected.back() = picture.GetPixel(0, 63);
    EXPECT_EQ(paletteOf(readPalette(bmp::encode(repeated), kDecoders)).colours, expected);
}

Bytes pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

TEST(PicturePalettes, PixelsUnderHalfOpacityAreTheTransparentColour)
{
    QImage image(5, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 127));
    image.setPixel(2, 0, qRgba(10, 20, 30, 128));
    image.setPixel(3, 0, qRgba(10, 20, 30, 255));
    image.setPixel(4, 0, qRgba(128, 128, 0, 255));
    EXPECT_EQ(paletteOf(readPalette(pngOf(image), kDecoders)).colours, (std::vector{clOlive, rgb(10, 20, 30)}));

    // An icon's transparent pixels, from its mask or its alpha.
    const Surface icon = surfaceOf(32, 32, [](int x, int) { return x < 16 ? clOlive : clBlack; });
    EXPECT_EQ(paletteOf(readPalette(icon::encode(icon), kDecoders)).colours, (std::vector{clOlive, clBlack}));
}

TEST(PicturePalettes, BrokenPicturesAreRefused)
{
    const Surface picture = surfaceOf(
        8, 8, [](int x, int y) { return rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0); });
    const Bytes png = png::encode(picture);
    const Bytes bmp = bmp::encode(picture);
    const Bytes ico = icon::encode(picture);
    const struct {
        const char* name;
        Bytes bytes;
    } broken[] = {
        {"BmpSignatureOnly", testing::bytesOf("BM")},
        {"BmpHeaderOfJunk", testing::bytesOf("BM this is no bitmap header at all, only text")},
        {"BmpCutInItsHeader", Bytes(bmp.begin(), bmp.begin() + 30)},
        {"PngCutShort", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2))},
        {"PngSignatureOnly", Bytes(png::kSignature.begin(), png::kSignature.end())},
        {"IconDirectoryOnly", Bytes(ico.begin(), ico.begin() + 6)},
        {"IconCutInItsImage", Bytes(ico.begin(), ico.begin() + 40)},
    };
    for (const auto& file : broken) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(readPalette(file.bytes, kDecoders), Result(Error::BadPicture));
    }

    // Without the toolkit's decoder a PNG cannot be read.
    EXPECT_EQ(readPalette(png, {}), Result(Error::BadPicture));
    EXPECT_EQ(readPicture(testing::bytesOf("GIMP Palette\n"), kDecoders), Result(Error::Unrecognised));
}

} // namespace
} // namespace tesmora::palette
