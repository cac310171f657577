/*
 * Looks each letter up as a colour and sets it at its column and row, on a given surface or a new
 * olive one.
 */
#include "tools/pixel_art.h"

#include <optional>

namespace tesmora {

namespace {

constexpr std::optional<Colour> colourOf(char letter) noexcept
{
    switch (letter) {
    case '#': return clBlack;
    case 'w': return clWhite;
    case 'g': return rgb(128, 128, 128);
    case 's': return rgb(192, 192, 192);
    case 'n': return rgb(0, 0, 128);
    case 'm': return rgb(128, 0, 0);
    case 'y': return rgb(255, 255, 0);
    case 'r': return rgb(255, 0, 0);
    case 'b': return clBlue;
    // Not only '.': a space or a mistyped letter also leaves its pixel alone.
    default: return std::nullopt;
    }
}

} // namespace

void paintPixelArt(Surface& s, int left, int top, std::span<const std::string_view> rows)
{
    int y = top;
    for (std::string_view r : rows) {
        int x = left;
        for (char letter : r) {
            if (const std::optional<Colour> c = colourOf(letter))
                s.SetPixel(x, y, *c);
            // Skipped letters advance too: in ".#" the '#' lands at left + 1.
            ++x;
        }
        ++y;
    }
}

Surface pixelArt(std::span<const std::string_view> rows)
{
    const int height = static_cast<int>(rows.size());
    // The first row alone sets the width; a shorter later row leaves olive at its right.
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Surface s(width, height, clOlive);
    paintPixelArt(s, 0, 0, rows);
    return s;
}

} // namespace tesmora
