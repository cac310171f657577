#include "formats/qt/picture_file.h"

#include "formats/bmp.h"
#include "formats/bmp_header.h"
#include "formats/icon_file.h"
#include "formats/png_file.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"

namespace tesmora::picture {

namespace {

// The size a picture has before it is fitted: a BMP's from its header, any
// other's from the decoded picture.
struct Fitting {
    int width;
    int height;
};

Fitting fittingInto(int width, int height, int maxWidth, int maxHeight) noexcept
{
    if (width > 0 && height > 0 && width <= maxWidth && height <= maxHeight)
        return {width, height};
    return {maxWidth, maxHeight};
}

bool isBmp(std::span<const std::uint8_t> start) noexcept
{
    return start.size() >= 2 && start[0] == 'B' && start[1] == 'M';
}

// A PNG, or the entry of an icon that best fits width x height, as the
// toolkit decodes it; nothing for anything else.
std::optional<ArgbPicture> decodeArgb(ByteSource& source, std::span<const std::uint8_t> start, int width, int height)
{
    if (png::hasSignature(start)) {
        // The toolkit's decoder takes the file whole.
        if (source.size() > static_cast<std::uint64_t>(bmp::kMaxEmbeddedBytes))
            return std::nullopt;
        const std::optional<std::vector<std::uint8_t>> bytes =
            readExactly(source, 0, static_cast<std::size_t>(source.size()));
        return bytes ? png::decode(*bytes) : std::nullopt;
    }
    if (icon::hasSignature(start))
        return icon::decode(source, width, height, png::decode);
    return std::nullopt;
}

} // namespace

std::optional<SizedPicture> readAtMost(ByteSource& source, int maxWidth, int maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0 || maxWidth > bmp::kMaxSide || maxHeight > bmp::kMaxSide)
        return std::nullopt;
    const std::span<const std::uint8_t> start = source.read(0, 8);
    if (isBmp(start)) {
        bmp::Header header;
        if (bmp::parseHeader(source, header) != bmp::Result::Ok)
            return std::nullopt;
        const Fitting f = fittingInto(header.width, header.height, maxWidth, maxHeight);
        std::optional<std::vector<Colour>> pixels = bmp::decodeFitted(source, f.width, f.height, decodeEmbedded);
        if (!pixels)
            return std::nullopt;
        return SizedPicture{f.width, f.height, std::move(*pixels)};
    }
    const std::optional<ArgbPicture> picture = decodeArgb(source, start, maxWidth, maxHeight);
    if (!picture)
        return std::nullopt;
    const Fitting f = fittingInto(picture->width, picture->height, maxWidth, maxHeight);
    return SizedPicture{f.width, f.height, fitArgb(*picture, f.width, f.height)};
}

std::optional<std::vector<Colour>> readFitted(ByteSource& source, int width, int height)
{
    if (width <= 0 || height <= 0 || width > bmp::kMaxSide || height > bmp::kMaxSide)
        return std::nullopt;
    // The span is only looked at before the next read.
    const std::span<const std::uint8_t> start = source.read(0, 8);
    if (isBmp(start))
        return bmp::decodeFitted(source, width, height, decodeEmbedded);
    const std::optional<ArgbPicture> picture = decodeArgb(source, start, width, height);
    if (!picture)
        return std::nullopt;
    return fitArgb(*picture, width, height);
}

} // namespace tesmora::picture
