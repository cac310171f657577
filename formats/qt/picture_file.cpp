#include "formats/qt/picture_file.h"

#include "formats/bmp.h"
#include "formats/icon_file.h"
#include "formats/olive_alpha.h"
#include "formats/png_file.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tesmora::picture {

namespace {

std::vector<Colour> fitted(const ArgbPicture& picture, int width, int height)
{
    return fitArgb(
        picture.pixels.data(), picture.width, picture.height, static_cast<std::size_t>(picture.width), width, height);
}

} // namespace

std::optional<Format> formatForName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "bmp")
        return Format::Bmp;
    if (extension == "png")
        return Format::Png;
    if (extension == "ico")
        return Format::Ico;
    return std::nullopt;
}

std::vector<std::uint8_t> encode(const Surface& image, Format format)
{
    switch (format) {
    case Format::Bmp: return bmp::encode(image);
    case Format::Png: return png::encode(image);
    case Format::Ico: return icon::encode(image);
    }
    return {};
}

std::optional<std::vector<Colour>> readFitted(ByteSource& source, int width, int height)
{
    if (width <= 0 || height <= 0 || width > bmp::kMaxSide || height > bmp::kMaxSide)
        return std::nullopt;
    // The span is only looked at before the next read.
    const std::span<const std::uint8_t> start = source.read(0, 8);
    if (start.size() >= 2 && start[0] == 'B' && start[1] == 'M')
        return bmp::decodeFitted(source, width, height, decodeEmbedded);

    std::optional<ArgbPicture> picture;
    if (png::hasSignature(start)) {
        // The toolkit's decoder takes the file whole.
        if (source.size() > static_cast<std::uint64_t>(bmp::kMaxEmbeddedBytes))
            return std::nullopt;
        const std::optional<std::vector<std::uint8_t>> bytes =
            readExactly(source, 0, static_cast<std::size_t>(source.size()));
        if (bytes)
            picture = png::decode(*bytes);
    } else if (icon::hasSignature(start)) {
        picture = icon::decode(source, width, height, png::decode);
    }
    if (!picture)
        return std::nullopt;
    return fitted(*picture, width, height);
}

std::vector<Colour> fitArgb(
    const std::uint32_t* argb, int width, int height, std::size_t stride, int toWidth, int toHeight)
{
    if (toWidth <= 0 || toHeight <= 0)
        return {};
    const std::size_t count = static_cast<std::size_t>(toWidth) * static_cast<std::size_t>(toHeight);
    if (argb == nullptr || width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width))
        return std::vector<Colour>(count, clOlive);

    // Made opaque first, so the transparent colour takes part in the
    // AND-merge of a shrink exactly as it does in a BMP.
    StretchFitter fitter(width, height, toWidth, toHeight);
    std::vector<Colour> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = argb + static_cast<std::size_t>(y) * stride;
        std::transform(src, src + width, row.begin(), fromArgb);
        fitter.addRow(y, row);
    }
    return fitter.result();
}

} // namespace tesmora::picture
