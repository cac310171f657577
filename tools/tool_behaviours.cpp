/*
 * Keeps one constant object per tool and hands it out by the tool's number. The rectangle, ellipse
 * and selection classes each serve two tools, told apart by their constructor argument.
 */
#include "tools/tool_behaviours.h"

#include "tools/ellipse_tool.h"
#include "tools/flood_fill_tool.h"
#include "tools/line_tool.h"
#include "tools/pen_tool.h"
#include "tools/picker_tool.h"
#include "tools/rectangle_tool.h"
#include "tools/selection_tool.h"
#include "tools/tool_table.h"

#include <array>
#include <cstddef>

namespace tesmora {

namespace {

constexpr PenTool kPen;
constexpr LineTool kLine;
constexpr RectangleTool kRectangle{FillMode::Outline};
constexpr RectangleTool kFilledRectangle{FillMode::Filled};
constexpr EllipseTool kEllipse{FillMode::Outline};
constexpr EllipseTool kFilledEllipse{FillMode::Filled};
constexpr FloodFillTool kFloodFill;
constexpr PickerTool kPicker;
constexpr SelectionTool kRectangleSelection{Tool::rectsel};
constexpr SelectionTool kColourSelection{Tool::colorsel};

// In Tool's order, which is the tool table's.
constexpr std::array<const ToolBehaviour*, kToolCount> kBehaviours{&kPen, &kLine, &kRectangle, &kFilledRectangle,
    &kEllipse, &kFilledEllipse, &kFloodFill, &kPicker, &kRectangleSelection, &kColourSelection};

// Checked at compile time, so an object listed out of order stops the build: with kLine and
// kRectangle swapped, index 1 would hold tool 2.
constexpr bool eachInItsPlace()
{
    for (std::size_t i = 0; i < kBehaviours.size(); ++i) {
        if (static_cast<std::size_t>(kBehaviours[i]->tool()) != i)
            return false;
    }
    return true;
}
static_assert(eachInItsPlace());

} // namespace

// Indexes without a range check, so tool must be one of the kToolCount listed tools.
const ToolBehaviour& toolBehaviour(Tool tool) noexcept { return *kBehaviours[static_cast<std::size_t>(tool)]; }

} // namespace tesmora
