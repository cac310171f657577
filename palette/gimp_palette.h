#pragma once

#include "palette/palette.h"

#include <cstdint>
#include <span>
#include <string>

namespace tesmora::palette {

// Reads a GIMP palette: the line "GIMP Palette", then in any order before
// the first colour an optional "Name:", "Columns:" (0 to 256, shown in no
// way here) and "Channels:" (RGB, or RGBA as Aseprite writes palettes with
// alpha), then one colour a line as "R G B" (and A with RGBA) from 0 to 255
// and an optional name, with any blanks between. Lines starting with '#'
// are comments; blank lines are passed over. Names must be UTF-8; comments,
// which nothing shows, may be in any encoding.
// Unrecognised when the first line is not the header.
Result readGimp(std::span<const std::uint8_t> bytes);

// The palette as a GIMP palette: the header, its name, 16 columns, an empty
// comment, then "%3d %3d %3d\t#RRGGBB" for each colour, every line ending in
// LF. GIMP, Inkscape, Krita and Aseprite read it, and readGimp() gives back
// the same palette: the name is written as UTF-8 on one line without blanks
// around it, so a name that is neither comes back with its line breaks and
// other control characters turned into spaces, its invalid bytes into
// U+FFFD and its outer blanks gone.
std::string gimpPalette(const Palette& palette);

} // namespace tesmora::palette
