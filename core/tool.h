#pragma once

#include "core/image_size.h"

#include <cstdint>

namespace tesmora {

// The eight tools, named after their buttons; tools/tool_table.h holds
// what the editor says and shows of each. A stroke's tool is written to
// journals by these numbers: never renumber them; a new tool takes the next.
enum class Tool : std::uint8_t {
    dot = 0,
    line = 1,
    rects = 2,
    fillrects = 3,
    en = 4,
    fillen = 5,
    flood = 6,
    spoite = 7
};

// The last tool a journal may name.
inline constexpr Tool kLastTool = Tool::spoite;

enum class MouseButton { Left, Right, Middle, Other };

// An image pixel is the view coordinate divided by the zoom, truncated toward
// zero: view -7..7 is pixel 0 and -15..-8 is pixel -1.
constexpr std::int32_t viewToImage(int viewCoordinate) noexcept { return viewCoordinate / kZoom; }

} // namespace tesmora
