/*
 * Chooses a picture format from a path's extension, and reads BMP data fitted to a requested size.
 * The format comes from the name alone; the file's content is not looked at.
 */
#include "document/picture_file.h"

#include "document/bmp.h"
#include "document/embedded_decoders.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tesmora::picture {

std::optional<Format> formatForName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: in "a.b/c" the dot is at 1 and the slash
    // at 3, so the name has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension(path.substr(dot + 1));
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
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
    case Format::Png:
    case Format::Ico: break;
    }
    return {};
}

std::optional<std::vector<Colour>> readFitted(ByteSource& source, int width, int height)
{
    // decodeEmbedded is passed along so that a BMP carrying a PNG or JPEG payload can be read too.
    return bmp::decodeFitted(source, width, height, decodeEmbedded);
}

std::vector<Colour> fitArgb(const std::uint32_t*, int, int, std::size_t, int toWidth, int toHeight)
{
    return std::vector<Colour>(static_cast<std::size_t>(toWidth) * static_cast<std::size_t>(toHeight), clOlive);
}

} // namespace tesmora::picture
