#pragma once

#include "palette/palette.h"

#include <string>

namespace tesmora::palette {

// Reads the palette file at path by its content (see readPalette()), with
// the toolkit's decoders Open uses for pictures. Refuses without waiting
// anything but a regular file, and a file of more than kMaxFileBytes after
// reading no more than that.
Result readPaletteFile(const std::string& path);

// Writes the palette as a GIMP palette through the writer Save uses, so a
// file already at path stays whole unless the new one is safely in place.
// False when it could not be written.
bool savePalette(const std::string& path, const Palette& palette);

} // namespace tesmora::palette
