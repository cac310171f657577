#pragma once

#include "core/tool.h"
#include "tools/tool_behaviour.h"

namespace tesmora {

// What each tool of the tool table does, one object per tool for the
// program's life.
const ToolBehaviour& toolBehaviour(Tool tool) noexcept;

} // namespace tesmora
