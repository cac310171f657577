#pragma once

#include "tools/tool_behaviour.h"

namespace tesmora {

// A rectangle from the press corner to the release corner, its border or
// filled, previewed as a dotted outline.
class RectangleTool final : public ToolBehaviour {
public:
    constexpr explicit RectangleTool(FillMode fill) noexcept : m_fill(fill) { }

    constexpr Tool tool() const noexcept override { return m_fill == FillMode::Filled ? Tool::fillrects : Tool::rects; }

    bool constrainable() const noexcept override { return true; }

private:
    Point constrained(Point start, Point pixel) const noexcept override;
    void drawPreview(Painter& painter, Point start, Point corner) const override;
    void drawFinal(Painter& painter, const Stroke& stroke, Point released) const override;

    FillMode m_fill;
};

} // namespace tesmora
