#pragma once

#include "core/colour.h"

#include <cstdint>
#include <string>

namespace tesmora {

// The editor's state between events. One set per window; the document's
// pixels and its current pen and brush live on the Image1 surface.
struct EditorState {
    // Full path of the document as the file system's bytes, which need not be
    // UTF-8; empty for a new image. It becomes text only to be shown.
    std::string file_name;
    std::string base_title; // the window caption as designed, captured at start-up
    bool drawing = false; // a stroke has been pressed and not yet released
    bool modified = false; // drawn on since last blanked, opened or saved
    std::int32_t start_x = 0;
    std::int32_t start_y = 0;
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
    Colour pen_color = clBlack; // re-applied to the pen after every preview and fill
};

} // namespace tesmora
