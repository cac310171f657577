#pragma once

#include "tools/tool_behaviour.h"

namespace tesmora {

// The ellipse inscribed in the box from the press corner to the release
// corner, its outline or filled, previewed as its outline.
class EllipseTool final : public ToolBehaviour {
public:
    constexpr explicit EllipseTool(FillMode fill) noexcept : m_fill(fill) { }

    constexpr Tool tool() const noexcept override { return m_fill == FillMode::Filled ? Tool::fillen : Tool::en; }

    bool constrainable() const noexcept override { return true; }

private:
    Point constrained(Point start, Point pixel) const noexcept override;
    void drawPreview(Painter& painter, Point start, Point corner) const override;
    void erasePreviews(Painter& painter, const Stroke& stroke, Point released) const override;
    void drawFinal(Painter& painter, const Stroke& stroke, Point released) const override;

    FillMode m_fill;
};

} // namespace tesmora
