#pragma once

#include "core/tool.h"
#include "surface/canvas.h"

#include <span>
#include <string_view>

namespace tesmora {

// Which panel a tool's button stands in.
enum class ToolPanel { Drawing, Selection };

// Everything the editor says and shows about a tool, apart from what it
// does to the image. Texts are UTF-8.
struct ToolFacts {
    Tool tool;
    // The button's name, as the window's objects and test traces know it.
    std::string_view name;
    // The button's top-left corner in its panel.
    int left;
    int top;
    // The button's hint, and whether its tooltip shows it.
    std::string_view hint;
    bool hintShown;
    // The digit key that chooses the tool.
    int key;
    // What a screen reader calls the tool, and what it says about it before
    // the key.
    std::string_view spokenName;
    std::string_view spokenDescription;
    // The tool's own name in a list of the steps taken.
    std::string_view stepName;
    // The button's picture as pixel art (tools/pixel_art.h).
    std::span<const std::string_view> glyph;
    ToolPanel panel = ToolPanel::Drawing;
};

inline constexpr int kToolCount = 10;

// The tools in the buttons' order, which is Tool's order and the keys'.
std::span<const ToolFacts, kToolCount> toolTable() noexcept;
const ToolFacts& toolFacts(Tool tool) noexcept;

// The tool's button name, for messages and test traces.
inline std::string_view toolName(Tool tool) noexcept { return toolFacts(tool).name; }

// The button's picture on olive, which the button shows as transparent.
Surface toolGlyph(Tool tool);

} // namespace tesmora
