#pragma once

#include "core/colour.h"
#include "formats/byte_source.h"
#include "surface/canvas.h"

#include <cstddef>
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

// Reads any picture Open accepts, chosen by content and never by name (BMP,
// PNG, ICO, CUR), fitted into width x height as a BMP is: repeated when
// enlarging, AND-merged when shrinking. Pixels with alpha below 128 become
// olive; the others keep their colour. Nothing for anything else.
std::optional<std::vector<Colour>> readFitted(ByteSource& source, int width, int height);

// A picture already in memory (from the clipboard), as 0xAARRGGBB pixels
// row by row with stride pixels between rows, fitted and made opaque the
// same way.
std::vector<Colour> fitArgb(
    const std::uint32_t* argb, int width, int height, std::size_t stride, int toWidth, int toHeight);

} // namespace tesmora::picture
