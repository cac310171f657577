#pragma once

#include "formats/argb_picture.h"
#include "surface/canvas.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tesmora::png {

// The eight bytes every PNG starts with.
inline constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// True when the bytes start with the PNG signature.
bool hasSignature(std::span<const std::uint8_t> bytes);

// The picture as an 8-bit RGBA PNG: olive pixels fully transparent, every
// other pixel opaque and exact. Olive keeps its colour under alpha 0, so a
// program that drops alpha still shows the editor's transparent colour,
// and the file reads back as olive either way. Written with zlib alone, so
// no image writer of the toolkit is involved.
std::vector<std::uint8_t> encode(const Surface& image);

// The width and height a PNG's header declares; nothing when it does not
// start as a PNG.
struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
std::optional<Size> declaredSize(std::span<const std::uint8_t> png);

} // namespace tesmora::png
