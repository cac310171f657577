#include "surface/selection_outline.h"

namespace tesmora {

namespace {

constexpr int kSize = Selection::kSize;

// The runs of the grid line `line` along which isEdge holds for the unit
// edge at `along`, from 0 to kSize - 1, made into segments by segmentOf.
template <typename IsEdge, typename SegmentOf>
void collectRuns(std::vector<GridSegment>& out, IsEdge isEdge, SegmentOf segmentOf)
{
    for (int line = 0; line <= kSize; ++line) {
        int along = 0;
        while (along < kSize) {
            if (!isEdge(line, along)) {
                ++along;
                continue;
            }
            const int first = along;
            while (along < kSize && isEdge(line, along))
                ++along;
            out.push_back(segmentOf(line, first, along));
        }
    }
}

} // namespace

Outline outlineOf(const Selection& selection)
{
    Outline outline;
    // Grid line y runs between rows y - 1 and y, grid line x between
    // columns x - 1 and x; contains() is false past the image's edges, so
    // the border of the image is drawn where the selection meets it.
    collectRuns(
        outline.horizontal, [&](int y, int x) { return selection.contains({x, y - 1}) != selection.contains({x, y}); },
        [](int y, int first, int end) { return GridSegment{{first, y}, {end, y}}; });
    collectRuns(
        outline.vertical, [&](int x, int y) { return selection.contains({x - 1, y}) != selection.contains({x, y}); },
        [](int x, int first, int end) { return GridSegment{{x, first}, {x, end}}; });
    return outline;
}

} // namespace tesmora
