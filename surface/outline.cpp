/*
 * Finds the olive pixels next to a picture's other colours and gives them the pen colour in a new
 * vector. Both overloads check the sizes first and hand back a plain copy when they do not match.
 * After that they share one scan, which differs only in the test of which pixels may change.
 */
#include "surface/outline.h"

#include <cstddef>

namespace tesmora {

namespace {

struct Offset {
    int dx;
    int dy;
};

constexpr Offset kEdges[] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
constexpr Offset kEdgesAndCorners[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

std::span<const Offset> offsetsOf(Neighbourhood neighbourhood) noexcept
{
    switch (neighbourhood) {
    case Neighbourhood::Four: return kEdges;
    case Neighbourhood::Eight: return kEdgesAndCorners;
    }
    return kEdges;
}

bool fitsImage(std::span<const Colour> pixels, int size) noexcept
{
    // The sign is tested first, because a negative size cast to size_t would become a huge number.
    return size > 0 && pixels.size() == static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
}

// Outlines the pixels allowed(index) lets change.
template <typename Allowed>
std::vector<Colour> outlinedWhere(
    std::span<const Colour> pixels, int size, Colour pen, Neighbourhood neighbourhood, Allowed allowed)
{
    // Neighbours are read from pixels and changes go into this copy, so a pixel just given the pen
    // colour is not taken for part of the picture.
    std::vector<Colour> result(pixels.begin(), pixels.end());
    const auto index = [size](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x);
    };
    const std::span<const Offset> offsets = offsetsOf(neighbourhood);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::size_t i = index(x, y);
            if (pixels[i] != clOlive || !allowed(i))
                continue;
            for (const Offset o : offsets) {
                const int nx = x + o.dx;
                const int ny = y + o.dy;
                // The range tests must come before index(): with size 32, (-1, 1) would give 31,
                // the last pixel of the row above.
                if (nx >= 0 && ny >= 0 && nx < size && ny < size && pixels[index(nx, ny)] != clOlive) {
                    result[i] = pen;
                    break;
                }
            }
        }
    }
    return result;
}

} // namespace

std::vector<Colour> outlined(std::span<const Colour> pixels, int size, Colour pen, Neighbourhood neighbourhood)
{
    if (!fitsImage(pixels, size))
        return {pixels.begin(), pixels.end()};
    return outlinedWhere(pixels, size, pen, neighbourhood, [](std::size_t) { return true; });
}

std::vector<Colour> outlined(
    std::span<const Colour> pixels, int size, Colour pen, Neighbourhood neighbourhood, std::span<const bool> allowed)
{
    // The scan reads allowed[i] without a range check, so the mask's length has to be settled
    // here.
    if (!fitsImage(pixels, size) || allowed.size() != pixels.size())
        return {pixels.begin(), pixels.end()};
    return outlinedWhere(pixels, size, pen, neighbourhood, [allowed](std::size_t i) { return allowed[i]; });
}

} // namespace tesmora
