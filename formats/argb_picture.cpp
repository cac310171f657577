#include "formats/argb_picture.h"

#include "formats/olive_alpha.h"
#include "surface/rescale.h"

#include <algorithm>

namespace tesmora::picture {

std::vector<Colour> fitArgb(
    const std::uint32_t* argb, int width, int height, std::size_t stride, int toWidth, int toHeight)
{
    if (toWidth <= 0 || toHeight <= 0)
        return {};
    const std::size_t count = static_cast<std::size_t>(toWidth) * static_cast<std::size_t>(toHeight);
    if (argb == nullptr || width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width))
        return std::vector<Colour>(count, clOlive);

    // Made opaque first, so the transparent colour takes part in the
    // AND-merge of a shrink exactly as it does in a BMP.
    StretchFitter fitter(width, height, toWidth, toHeight);
    std::vector<Colour> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = argb + static_cast<std::size_t>(y) * stride;
        std::transform(src, src + width, row.begin(), fromArgb);
        fitter.addRow(y, row);
    }
    return fitter.result();
}

std::vector<Colour> fitArgb(const ArgbPicture& picture, int toWidth, int toHeight)
{
    return fitArgb(picture.pixels.data(), picture.width, picture.height, static_cast<std::size_t>(picture.width),
        toWidth, toHeight);
}

} // namespace tesmora::picture
