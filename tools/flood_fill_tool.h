#pragma once

#include "tools/tool_behaviour.h"

namespace tesmora {

// Fills, on the left press, the pressed pixel's region in the pen colour.
// It begins no stroke, so its moves and releases draw nothing.
class FloodFillTool final : public ToolBehaviour {
public:
    constexpr FloodFillTool() = default;

    constexpr Tool tool() const noexcept override { return Tool::flood; }
    PressOutcome onMouseDown(ToolContext& context, MouseButton button, Point pixel) const override;
};

} // namespace tesmora
