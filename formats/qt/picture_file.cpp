#include "formats/qt/picture_file.h"

#include "formats/bmp.h"
#include "formats/icon_file.h"
#include "formats/png_file.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"

namespace tesmora::picture {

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
    return fitArgb(*picture, width, height);
}

} // namespace tesmora::picture
