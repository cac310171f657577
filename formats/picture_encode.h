#pragma once

#include "surface/canvas.h"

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

// The image written in the format: BMP as Save writes it; PNG 8-bit RGBA;
// ICO with one 32 x 32, 32-bit image whose AND mask is set exactly on the
// olive pixels.
std::vector<std::uint8_t> encode(const Surface& image, Format format);

} // namespace tesmora::picture
