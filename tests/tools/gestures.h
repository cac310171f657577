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

// The image pixel a point of the magnified view shows, as the view finds it.
inline Point pixelAt(int viewX, int viewY) { return {viewToImage(viewX), viewToImage(viewY)}; }
inline Point pixelAt(Point view) { return pixelAt(view.x, view.y); }

inline void apply(ToolHandlers& handlers, Tool tool, const Event& event)
{
    const Point p = pixelAt(viewOf(event.pixel));
    switch (event.kind) {
    case Event::Kind::Press: handlers.press(tool, event.button, p); break;
    case Event::Kind::Move: handlers.move(tool, p); break;
    case Event::Kind::Release: handlers.release(tool, p); break;
    }
}

} // namespace tesmora::testing
