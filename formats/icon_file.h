#pragma once

#include "core/byte_source.h"
#include "formats/argb_picture.h"
#include "surface/canvas.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tesmora::icon {

// Most images an icon or cursor file may list. Real files list a handful,
// and the directory is read whole.
constexpr int kMaxEntries = 512;

// True when the bytes start as an icon (type 1) or cursor (type 2)
// directory: reserved 0, then the type.
bool hasSignature(std::span<const std::uint8_t> bytes);

// Decodes one image of an icon or cursor file: the one of exactly width x
// height; without one, the smallest larger in both sides; else the largest.
// Of equal sizes the one of most colours wins. DIB images become opaque
// where their AND mask is clear and transparent where it is set, except
// 32-bit images with any alpha, which keep their alpha; PNG images keep
// theirs. Nothing for a file whose directory, entry or image header is
// broken or contradicts another, or whose image does not decode.
// PNG images go to decodePng once their size matches their entry.
using PngDecoder = std::optional<ArgbPicture> (*)(std::span<const std::uint8_t> png);
std::optional<ArgbPicture> decode(ByteSource& source, int width, int height, PngDecoder decodePng);

// An icon file with one 32-bit image of the picture's size: olive pixels
// get alpha 0 and a set AND mask bit, all others alpha 255 and a clear one,
// so readers that use either agree.
std::vector<std::uint8_t> encode(const Surface& image);

} // namespace tesmora::icon
