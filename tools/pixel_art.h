#pragma once

#include "surface/canvas.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace tesmora {

// Small pictures written as rows of letters, one letter a pixel: '.' leaves
// what is there, and the others are colours of the 16-colour palette:
// '#' black, 'w' white, 'g' grey, 's' silver, 'n' navy, 'm' maroon,
// 'y' yellow, 'r' red, 'b' blue.
void paintPixelArt(Surface& s, int left, int top, std::span<const std::string_view> rows);
inline void paintPixelArt(Surface& s, int left, int top, std::initializer_list<std::string_view> rows)
{
    paintPixelArt(s, left, top, std::span<const std::string_view>(rows.begin(), rows.size()));
}

// The rows on olive, which buttons and icons show as transparent, in a
// surface just their size.
Surface pixelArt(std::span<const std::string_view> rows);

} // namespace tesmora
