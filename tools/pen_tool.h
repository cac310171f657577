#pragma once

#include "tools/tool_behaviour.h"

namespace tesmora {

// The pen: paints the pressed pixel, and each move and the release join the
// pointer's places with lines in the pen colour. It draws for good as it
// goes and previews nothing. As a pixel-perfect pen it leaves no L-shaped
// corner where the stroke turns (tools/pixel_perfect_stroke.h).
class PenTool final : public ToolBehaviour {
public:
    constexpr PenTool() = default;

    constexpr Tool tool() const noexcept override { return Tool::dot; }
    PressOutcome onMouseDown(ToolContext& context, MouseButton button, Point pixel) const override;
    void onMouseMove(ToolContext& context, Point pixel) const override;
    void onMouseUp(ToolContext& context, Point pixel) const override;

private:
    static void segmentTo(ToolContext& context, Point pixel);
    // Takes back the corner the step takes back and paints the pixel it
    // paints, for the pen that leaves no L-shaped corner.
    static void apply(ToolContext& context, const PixelPerfectStep& step);
};

} // namespace tesmora
