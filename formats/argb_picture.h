#pragma once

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
