#pragma once

#include "tools/tool_behaviour.h"

namespace tesmora {

// A straight line from the press to the release, previewed as the pointer
// moves.
class LineTool final : public ToolBehaviour {
public:
    constexpr LineTool() = default;

    constexpr Tool tool() const noexcept override { return Tool::line; }

    bool constrainable() const noexcept override { return true; }

private:
    Point constrained(Point start, Point pixel) const noexcept override;
    void drawPreview(Painter& painter, Point start, Point corner) const override;
    void drawFinal(Painter& painter, const Stroke& stroke, Point released) const override;
};

} // namespace tesmora
