#pragma once

#include "core/image_size.h"

#include <cstdint>
#include <string_view>

namespace tesmora {

// The eight tools, named after their buttons.
enum class Tool { dot, line, rects, fillrects, en, fillen, flood, spoite };

// The tool's button name, for messages and test traces.
constexpr std::string_view toolName(Tool tool) noexcept
{
    switch (tool) {
    case Tool::dot: return "dot";
    case Tool::line: return "line";
    case Tool::rects: return "rects";
    case Tool::fillrects: return "fillrects";
    case Tool::en: return "en";
    case Tool::fillen: return "fillen";
    case Tool::flood: return "flood";
    case Tool::spoite: return "spoite";
    }
    return "?";
}

enum class MouseButton { Left, Right, Middle, Other };

// An image pixel is the view coordinate divided by the zoom, truncated toward
// zero: view -7..7 is pixel 0 and -15..-8 is pixel -1.
constexpr std::int32_t viewToImage(int viewCoordinate) noexcept { return viewCoordinate / kZoom; }

} // namespace tesmora
