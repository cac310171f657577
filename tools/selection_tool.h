#pragma once

#include "tools/tool_behaviour.h"

namespace tesmora {

// The selection tools draw nothing: the document selects, lifts and moves
// pixels with them (document/selection_gestures.h). Their behaviour here
// begins no stroke, so nothing of theirs reaches a painter.
class SelectionTool final : public ToolBehaviour {
public:
    explicit constexpr SelectionTool(Tool tool) : m_tool(tool) { }

    constexpr Tool tool() const noexcept override { return m_tool; }
    PressOutcome onMouseDown(ToolContext&, MouseButton, Point) const override { return {}; }

private:
    Tool m_tool;
};

} // namespace tesmora
