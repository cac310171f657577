#pragma once

#include "tools/tool_behaviour.h"

namespace tesmora {

// The colour picker: the left press takes the pressed pixel's colour for
// the pen, the right press for the brush. It reads the image straight from
// the surface and never paints, so no painter, mirroring or otherwise,
// takes part. It begins no stroke, so its moves and releases draw nothing.
class PickerTool final : public ToolBehaviour {
public:
    constexpr PickerTool() = default;

    constexpr Tool tool() const noexcept override { return Tool::spoite; }
    PressOutcome onMouseDown(ToolContext& context, MouseButton button, Point pixel) const override;
};

} // namespace tesmora
