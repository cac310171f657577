#include "palette/palette_reader.h"

#include "palette/gimp_palette.h"
#include "palette/hex_palette.h"
#include "palette/jasc_palette.h"

namespace tesmora::palette {

Result readPalette(std::span<const std::uint8_t> bytes, const PictureDecoders& decoders)
{
    if (bytes.size() > kMaxFileBytes)
        return Error::TooLarge;
    // Each text reader knows its own first line and answers Unrecognised to
    // any other; a list of hex colours has no header and is tried last.
    for (Result (*reader)(std::span<const std::uint8_t>) : {readGimp, readJasc}) {
        Result read = reader(bytes);
        const Error* error = std::get_if<Error>(&read);
        if (error == nullptr || *error != Error::Unrecognised)
            return read;
    }
    if (hasPictureSignature(bytes))
        return readPicture(bytes, decoders);
    return readHexList(bytes);
}

} // namespace tesmora::palette
