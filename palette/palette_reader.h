#pragma once

#include "palette/palette.h"
#include "palette/picture_colours.h"

#include <cstdint>
#include <span>

namespace tesmora::palette {

// Reads a palette from its bytes, told apart by their content and never by
// a file's name, so a GIMP palette named .pal reads as one: a GIMP palette,
// a JASC palette, a picture Open reads (its distinct colours), or a list of
// hex colours. TooLarge past kMaxFileBytes.
Result readPalette(std::span<const std::uint8_t> bytes, const PictureDecoders& decoders);

} // namespace tesmora::palette
