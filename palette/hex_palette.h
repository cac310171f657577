#pragma once

#include "palette/palette.h"

#include <cstdint>
#include <span>

namespace tesmora::palette {

// Reads a list of hex colours, as palette sites offer them: one colour a
// line as six hex digits RRGGBB in either case, with an optional '#' before
// them and blanks around them. Blank lines are passed over. Nothing else
// may stand on a line: no comment, no name, no short #RGB form, no alpha.
// Unrecognised when the first line that is not blank is no such colour, so
// any other text is not taken for a damaged list; Malformed when a later
// one is not.
Result readHexList(std::span<const std::uint8_t> bytes);

} // namespace tesmora::palette
