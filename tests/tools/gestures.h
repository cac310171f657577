#pragma once

#include "core/tool.h"
#include "surface/canvas.h"
#include "surface/surfaces.h"
#include "tools/tools.h"

#include <vector>

namespace tesmora::testing {

// One pointer event of a gesture, on an image pixel, which may lie outside
// the image.
struct Event {
    enum class Kind { Press, Move, Release } kind;
    Point pixel;
    MouseButton button = MouseButton::Left;
};

struct Gesture {
    const char* name;
    std::vector<Event> events;
};

// The middle of the pixel's cell on the magnified view, on the same side of
// the view's edge as the pixel.
inline Point viewOf(Point p)
{
    return {p.x * Surfaces::kZoom + (p.x < 0 ? -4 : 4), p.y * Surfaces::kZoom + (p.y < 0 ? -4 : 4)};
}

inline void apply(ToolHandlers& handlers, Tool tool, const Event& event)
{
    const Point v = viewOf(event.pixel);
    switch (event.kind) {
    case Event::Kind::Press: handlers.press(tool, event.button, v.x, v.y); break;
    case Event::Kind::Move: handlers.move(tool, v.x, v.y); break;
    case Event::Kind::Release: handlers.release(tool, v.x, v.y); break;
    }
}

} // namespace tesmora::testing
