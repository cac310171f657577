#pragma once

#include "formats/argb_picture.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tesmora::png {

// Decodes a PNG with the toolkit's decoder, keeping alpha. The declared
// size is checked against bmp::kMaxSide and bmp::kMaxEmbeddedPixels and the
// work bounded by boundedPng() before the decoder sees the file. Nothing
// for a file that is refused or fails to decode.
std::optional<ArgbPicture> decode(std::span<const std::uint8_t> png);

} // namespace tesmora::png
