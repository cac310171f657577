#include "palette/files/palette_file.h"

#include "document/atomic_file.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"
#include "palette/bounded_file.h"
#include "palette/gimp_palette.h"
#include "palette/palette_reader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tesmora::palette {

Result readPaletteFile(const std::string& path)
{
    const std::variant<std::vector<std::uint8_t>, Error> bytes = readBoundedFile(path, kMaxFileBytes);
    if (const Error* error = std::get_if<Error>(&bytes))
        return *error;
    return readPalette(std::get<std::vector<std::uint8_t>>(bytes), {decodeEmbedded, png::decode});
}

bool savePalette(const std::string& path, const Palette& palette)
{
    const std::string text = gimpPalette(palette);
    return writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace tesmora::palette
