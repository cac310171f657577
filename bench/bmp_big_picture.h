#pragma once

#include <cstdint>
#include <vector>

namespace tesmora::bench {

// A width x height, 24-bit, bottom-up BMP of pseudo-random pixels, so neither
// decoding nor fitting can take a shortcut through uniform rows.
std::vector<std::uint8_t> bigPicture24(int width, int height);

} // namespace tesmora::bench
