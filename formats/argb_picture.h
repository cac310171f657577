#pragma once

#include "core/colour.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmora {

// A decoded PNG or icon image before it is fitted: 0xAARRGGBB pixels row by
// row, top row first, alpha not premultiplied.
struct ArgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

} // namespace tesmora

namespace tesmora::picture {

// 0xAARRGGBB pixels row by row, with stride pixels between rows (a decoded
// file, or a picture from the clipboard), fitted into toWidth x toHeight as
// a BMP is: repeated when enlarging, AND-merged when shrinking. Pixels with
// alpha below 128 become olive; the others keep their colour, made opaque.
std::vector<Colour> fitArgb(
    const std::uint32_t* argb, int width, int height, std::size_t stride, int toWidth, int toHeight);
std::vector<Colour> fitArgb(const ArgbPicture& picture, int toWidth, int toHeight);

} // namespace tesmora::picture
