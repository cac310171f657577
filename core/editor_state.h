#pragma once

#include "core/colour.h"

#include <cstdint>

namespace tesmora {

// The state of a stroke between events, and the pen colour it draws in. One
// set per window; the pixels and the pen and brush themselves live on the
// Image1 surface, the file and its modified mark in the document.
struct EditorState {
    bool drawing = false; // a stroke has been pressed and not yet released
    std::int32_t start_x = 0;
    std::int32_t start_y = 0;
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
    Colour pen_color = clBlack; // re-applied to the pen after every preview and fill
};

} // namespace tesmora
