/*
 * Connects palettes in memory to files on disk: loading reads a bounded number of bytes and lets
 * readPalette() judge them, saving formats the whole text before the file writer is called.
 */
#include "palette/files/palette_file.h"

#include "disk/atomic_file.h"
#include "disk/bounded_file.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"
#include "palette/gimp_palette.h"
#include "palette/palette_reader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tesmora::palette {

Result readPaletteFile(const std::string& path)
{
    const std::variant<std::vector<std::uint8_t>, BoundedReadError> bytes = readBoundedFile(path, kMaxFileBytes);
    // Every read failure other than TooLarge is reported as CannotOpen; errors in the content come
    // from readPalette() below.
    if (const BoundedReadError* error = std::get_if<BoundedReadError>(&bytes))
        return *error == BoundedReadError::TooLarge ? Error::TooLarge : Error::CannotOpen;
    return readPalette(std::get<std::vector<std::uint8_t>>(bytes), {decodeEmbedded, png::decode});
}

bool savePalette(const std::string& path, const Palette& palette)
{
    const std::string text = gimpPalette(palette);
    return writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace tesmora::palette
