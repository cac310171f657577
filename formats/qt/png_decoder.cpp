/*
 * Turns PNG bytes into rows of ARGB pixels by way of QImage. The size the file declares is judged
 * first, boundedPng() then supplies the bytes QImage is given, and the decoded image must match
 * the declared size before its pixels are copied out.
 */
#include "formats/qt/png_decoder.h"

#include "formats/bmp.h"
#include "formats/png_file.h"
#include "formats/png_payload.h"

#include <QImage>

#include <algorithm>
#include <limits>
#include <vector>

namespace tesmora::png {

std::optional<ArgbPicture> decode(std::span<const std::uint8_t> png)
{
    const std::optional<Size> size = declaredSize(png);
    // The sides are tested before their product, so the multiplication only sees values from 1 to
    // kMaxSide.
    if (!size || size->width <= 0 || size->height <= 0 || size->width > bmp::kMaxSide || size->height > bmp::kMaxSide ||
        size->width * size->height > bmp::kMaxEmbeddedPixels)
        return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> bounded = boundedPng(png);
    // loadFromData() takes its length as an int, so a larger size would not survive the cast
    // below.
    if (!bounded || bounded->size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;

    QImage image;
    if (!image.loadFromData(bounded->data(), static_cast<int>(bounded->size()), "PNG"))
        return std::nullopt;
    // Not premultiplied, so a half-transparent pixel keeps its own colour.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // A failed conversion leaves a null image. The limits were checked on the declared size, so
    // they cover this image only if both sizes agree.
    if (image.isNull() || image.width() != size->width || image.height() != size->height)
        return std::nullopt;

    ArgbPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    const auto width = static_cast<std::size_t>(picture.width);
    picture.pixels.resize(width * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // Copied row by row through constScanLine(), which leaves the row stride to QImage; the
        // offset is widened before multiplying.
        std::copy_n(src, width, picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width);
    }
    return picture;
}

} // namespace tesmora::png
