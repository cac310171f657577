#pragma once

#include "palette/palette.h"

#include <cstdint>
#include <span>

namespace tesmora::palette {

// Reads a JASC palette, as Paint Shop Pro and many pixel art tools write it:
// the lines "JASC-PAL" and "0100", the number of colours, then exactly that
// many lines "R G B" from 0 to 255. Blank lines are passed over. The count
// must agree with the lines: fewer is a file cut short, more is not a JASC
// palette, and either is Malformed, never a palette of what could be read.
// Unrecognised when the first line is not "JASC-PAL".
Result readJasc(std::span<const std::uint8_t> bytes);

} // namespace tesmora::palette
