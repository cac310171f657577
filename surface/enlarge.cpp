#include "surface/enlarge.h"

#include <algorithm>

namespace tesmora {

Surface enlarged(const Surface& image, int factor)
{
    factor = std::max(factor, 1);
    const int width = image.width() * factor;
    const int height = image.height() * factor;
    Surface out(width, height);
    if (out.pixels().empty())
        return out;
    const std::span<Colour> pixels = out.writablePixels();
    const auto stride = static_cast<std::size_t>(width);
    for (int y = 0; y < image.height(); ++y) {
        // The first row of the block is written pixel by pixel, and the
        // block's other rows are copies of it.
        Colour* first = pixels.data() + static_cast<std::size_t>(y * factor) * stride;
        const Colour* src = image.row(y);
        for (int x = 0; x < image.width(); ++x)
            std::fill_n(first + static_cast<std::size_t>(x * factor), factor, src[x]);
        for (int copy = 1; copy < factor; ++copy)
            std::copy_n(first, stride, first + static_cast<std::size_t>(copy) * stride);
    }
    return out;
}

} // namespace tesmora
