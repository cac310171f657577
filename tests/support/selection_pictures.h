#pragma once

#include "core/colour.h"
#include "surface/canvas.h"
#include "surface/selection.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::testing {

// Pictures of a few colours for the selection's tests, one character a
// pixel: '.' olive (transparent), '#' black, 'w' white, 'r' red, 'g' lime,
// 'b' blue, 'y' yellow; any other colour reads as '?'.
inline constexpr Colour clRed = rgb(255, 0, 0);
inline constexpr Colour clYellow = rgb(255, 255, 0);

inline Colour colourOf(char symbol)
{
    switch (symbol) {
    case '#': return clBlack;
    case 'w': return clWhite;
    case 'r': return clRed;
    case 'g': return clLime;
    case 'b': return clBlue;
    case 'y': return clYellow;
    default: return clOlive;
    }
}

inline char symbolOf(Colour c)
{
    switch (c) {
    case clOlive: return '.';
    case clBlack: return '#';
    case clWhite: return 'w';
    case clRed: return 'r';
    case clLime: return 'g';
    case clBlue: return 'b';
    case clYellow: return 'y';
    default: return '?';
    }
}

// The editor's image, olive, with the picture's rows drawn from at onward.
inline Surface imageOf(const std::vector<std::string_view>& rows, Point at = {})
{
    Surface image(Selection::kSize, Selection::kSize, clOlive);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        const std::string_view row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            image.SetPixel(at.x + x, at.y + y, colourOf(row[static_cast<std::size_t>(x)]));
    }
    return image;
}

// The width x height pixels from `from` onward, a line a row, each row on a
// new line so that a failed comparison shows the pictures one above the
// other. Pixels outside the image read as ' '.
inline std::string colours(const Surface& image, Point from, int width, int height)
{
    std::string out;
    for (int y = from.y; y < from.y + height; ++y) {
        out += '\n';
        for (int x = from.x; x < from.x + width; ++x)
            out += image.contains(x, y) ? symbolOf(image.GetPixel(x, y)) : ' ';
    }
    return out;
}

// A selection drawn as a picture: 'x' selected, anything else not.
inline Selection selectionOf(const std::vector<std::string_view>& rows, Point at = {})
{
    Selection s;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        const std::string_view row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[static_cast<std::size_t>(x)] == 'x')
                s.select({at.x + x, at.y + y});
    }
    return s;
}

inline std::string marks(const Selection& s, Point from, int width, int height)
{
    std::string out;
    for (int y = from.y; y < from.y + height; ++y) {
        out += '\n';
        for (int x = from.x; x < from.x + width; ++x)
            out += s.contains({x, y}) ? 'x' : '.';
    }
    return out;
}

} // namespace tesmora::testing

namespace tesmora {

// A failed comparison of selections shows the whole of each as a picture.
inline void PrintTo(const Selection& s, std::ostream* out)
{
    *out << testing::marks(s, {}, Selection::kSize, Selection::kSize);
}

} // namespace tesmora
