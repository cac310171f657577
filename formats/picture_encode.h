#pragma once

#include "surface/canvas.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tesmora::picture {

// The formats the editor writes. Olive, the transparent colour, becomes
// fully transparent in PNG and ICO.
enum class Format { Bmp, Png, Ico };

// The format a file name asks for by its extension (case ignored): ".bmp",
// ".png" or ".ico"; nothing for any other name.
std::optional<Format> formatForName(std::string_view path);

// The whole multiples of its size a PNG is written at, each pixel a block
// of that many pixels a side: 32 to 256 pixels for the editor's image.
inline constexpr std::array<int, 4> kPngScales{1, 2, 4, 8};
bool isPngScale(int scale);

// The image written in the format: BMP as Save writes it; PNG 8-bit RGBA at
// pngScale times its size (one of kPngScales; others are taken as 1); ICO
// with the image and its exact enlargements (icon_file.h), whatever the
// scale.
std::vector<std::uint8_t> encode(const Surface& image, Format format, int pngScale = 1);

} // namespace tesmora::picture
