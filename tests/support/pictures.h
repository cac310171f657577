#pragma once

#include "surface/canvas.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::testing {

// The top-left width x height pixels of an image as text, one line a pixel
// row: '.' for olive (the blank image), '#' for black and '?' for any other
// colour. Each row starts on a new line, so a failed comparison shows the two
// pictures one above the other.
inline std::string picture(const Surface& s, int width, int height)
{
    std::string out;
    for (int y = 0; y < height; ++y) {
        out += '\n';
        for (int x = 0; x < width; ++x) {
            const Colour c = s.GetPixel(x, y);
            out += c == clOlive ? '.' : c == clBlack ? '#' : '?';
        }
    }
    return out;
}

// The expected picture, written as its rows.
inline std::string rows(const std::vector<std::string_view>& lines)
{
    std::string out;
    for (const std::string_view line : lines) {
        out += '\n';
        out += line;
    }
    return out;
}

} // namespace tesmora::testing
