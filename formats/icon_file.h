#pragma once

#include "core/byte_source.h"
#include "formats/argb_picture.h"
#include "surface/canvas.h"

#include <array>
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

// The whole multiples of its size an icon file holds the image at, in the
// order of its entries: for the editor's 32 x 32 image, 32 as drawn, then
// 256, 64 and 128 pixels a side. Each is exact, every pixel a block; 16, 24
// and 48 could not be, so the file leaves them to the desktop, which scales
// a larger entry down.
inline constexpr std::array<int, 4> kExportedFactors{1, 8, 2, 4};
// The entry stored as a PNG, as desktops expect of a 256 x 256 one; the
// others are 32-bit DIBs.
inline constexpr int kPngFactor = 8;

// An icon file of the image at each of kExportedFactors whose sides fit a
// directory entry (256 at most). Olive pixels get alpha 0 in every entry,
// and in the DIBs a set AND mask bit, all others alpha 255 and a clear one,
// so readers that use either agree.
std::vector<std::uint8_t> encode(const Surface& image);

} // namespace tesmora::icon
