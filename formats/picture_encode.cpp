/*
 * Chooses a picture format from a file name's extension and turns a surface into that format's
 * bytes. The format formatForName() finds is what encode() takes, and encode() passes the image to
 * the encoder for that format. Only a PNG can be enlarged by the caller's scale on the way.
 */
#include "formats/picture_encode.h"

#include "formats/bmp.h"
#include "formats/icon_file.h"
#include "formats/png_file.h"
#include "surface/enlarge.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tesmora::picture {

std::optional<Format> formatForName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so "a.png/b" has no extension, while a
    // bare ".png" still counts as one.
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

bool isPngScale(int scale) { return std::find(kPngScales.begin(), kPngScales.end(), scale) != kPngScales.end(); }

std::vector<std::uint8_t> encode(const Surface& image, Format format, int pngScale)
{
    switch (format) {
    case Format::Bmp: return bmp::encode(image);
    case Format::Png:
        if (pngScale != 1 && isPngScale(pngScale))
            return png::encode(enlarged(image, pngScale));
        return png::encode(image);
    case Format::Ico: return icon::encode(image);
    }
    return {};
}

} // namespace tesmora::picture
