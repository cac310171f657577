#pragma once

#include "core/image_size.h"

#include <cstdint>

namespace tesmora {

// The eight tools, named after their buttons; tools/tool_table.h holds
// what the editor says and shows of each.
enum class Tool { dot, line, rects, fillrects, en, fillen, flood, spoite };

enum class MouseButton { Left, Right, Middle, Other };

// An image pixel is the view coordinate divided by the zoom, truncated toward
// zero: view -7..7 is pixel 0 and -15..-8 is pixel -1.
constexpr std::int32_t viewToImage(int viewCoordinate) noexcept { return viewCoordinate / kZoom; }

} // namespace tesmora
