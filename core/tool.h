#pragma once

#include "core/image_size.h"

#include <cstdint>

namespace tesmora {

// The tools, named after their buttons (the last two select rather than
// draw); tools/tool_table.h holds what the editor says and shows of each. A stroke's tool is written to
// journals by these numbers: never renumber them; a new tool takes the next.
enum class Tool : std::uint8_t {
    dot = 0,
    line = 1,
    rects = 2,
    fillrects = 3,
    en = 4,
    fillen = 5,
    flood = 6,
    spoite = 7,
    rectsel = 8, // 範囲選択: a rectangle of pixels
    colorsel = 9, // 色で選択: the pixels of a colour
};

// The last tool a journal may name.
inline constexpr Tool kLastTool = Tool::colorsel;

// Whether the tool selects pixels rather than drawing them.
constexpr bool selects(Tool tool) noexcept { return tool == Tool::rectsel || tool == Tool::colorsel; }

enum class MouseButton { Left, Right, Middle, Other };

// An image pixel is the view coordinate divided by the zoom, truncated toward
// zero: view -7..7 is pixel 0 and -15..-8 is pixel -1.
constexpr std::int32_t viewToImage(int viewCoordinate) noexcept { return viewCoordinate / kZoom; }

} // namespace tesmora
