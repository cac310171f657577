/*
 * Builds a changed copy of an image held row by row and leaves the input as it was. A geometric
 * command is worked out backwards: for each place in the result sourceOf names the pixel that
 * lands there, so no place is missed or written twice. The colour commands keep the places and
 * change only pixels equal to the old colour.
 */
#include "surface/transforms.h"

#include <algorithm>
#include <cstddef>

namespace tesmora {

namespace {

struct Source {
    int x;
    int y;
};

// Where the pixel that lands on (x, y) comes from.
Source sourceOf(Transform transform, int size, int x, int y) noexcept
{
    const int last = size - 1;
    switch (transform) {
    case Transform::FlipLeftRight: return {last - x, y};
    case Transform::FlipTopBottom: return {x, last - y};
    // Clockwise, the top row becomes the right column.
    case Transform::RotateRight: return {y, last - x};
    case Transform::RotateLeft: return {last - y, x};
    case Transform::Rotate180: return {last - x, last - y};
    case Transform::ShiftUp: return {x, (y + 1) % size};
    // Adding last, which is size - 1, steps one back modulo size without a negative operand: at
    // size 32, row 0 reads row (0 + 31) % 32 = 31.
    case Transform::ShiftDown: return {x, (y + last) % size};
    case Transform::ShiftLeft: return {(x + 1) % size, y};
    case Transform::ShiftRight: return {(x + last) % size, y};
    }
    return {x, y};
}

} // namespace

std::vector<Colour> transformed(std::span<const Colour> pixels, int size, Transform transform)
{
    std::vector<Colour> result(pixels.begin(), pixels.end());
    // A size of zero or less leaves here, before a cast could turn it into a huge unsigned number.
    if (size <= 0 || pixels.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size))
        return result;
    const auto index = [size](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x);
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Source from = sourceOf(transform, size, x, y);
            result[index(x, y)] = pixels[index(from.x, from.y)];
        }
    }
    return result;
}

std::vector<Colour> withColourReplaced(std::span<const Colour> pixels, Colour from, Colour to)
{
    std::vector<Colour> result(pixels.begin(), pixels.end());
    std::ranges::replace(result, from, to);
    return result;
}

std::vector<Colour> withColourReplaced(std::span<const Colour> pixels, Colour from, Colour to, const Selection& within)
{
    std::vector<Colour> result(pixels.begin(), pixels.end());
    constexpr int size = Selection::kSize;
    if (pixels.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size))
        return result;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour& c = result[static_cast<std::size_t>(y) * std::size_t{size} + static_cast<std::size_t>(x)];
            // The colour is compared first, so the selection is asked only about pixels that
            // match.
            if (c == from && within.contains({x, y}))
                c = to;
        }
    return result;
}

} // namespace tesmora
