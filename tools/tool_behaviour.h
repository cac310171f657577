#pragma once

#include "core/editor_state.h"
#include "core/tool.h"
#include "surface/canvas.h"
#include "surface/surfaces.h"
#include "tools/painter.h"
#include "tools/pixel_perfect_stroke.h"

#include <string_view>

namespace tesmora {

// What a press changed outside the image, for the window to show.
enum class PickEffect { None, Pen, Brush };

// Whether a press made the document count as modified: a stroke began or a
// fill was made, even one that leaves every pixel as it was.
enum class Modification { None, Modified };

struct PressOutcome {
    PickEffect pick = PickEffect::None;
    Modification modification = Modification::None;
};

// Whether a shape follows the pointer freely or is held to clean forms, as
// Shift holds it: a line to the nearest clean pixel-art angle, a box to a
// square and so an ellipse to a circle (tools/shape_constraints.h).
enum class ShapeConstraint { Free, Constrained };

// The press corner of the stroke under way and the corner its last preview
// was drawn to: where the pointer last moved, held to its constraint if it
// had one then.
struct Stroke {
    Point start;
    Point last;
};

// What a tool works on: the stroke's record in the editor state, the
// surfaces it shows its work on, and the painter every pixel it writes goes
// through.
struct ToolContext {
    EditorState& state;
    Surfaces& surfaces;
    Painter& painter;
    ShapeConstraint constraint = ShapeConstraint::Free;
    // The pen's stroke under way when the pen leaves no L-shaped corner,
    // else none.
    PixelPerfectStroke* pixelPerfect = nullptr;

    Stroke stroke() const noexcept { return {{state.start_x, state.start_y}, {state.last_x, state.last_y}}; }
    void setLast(Point pixel) noexcept
    {
        state.last_x = pixel.x;
        state.last_y = pixel.y;
    }
    // Carries out the window's pending repaints, when there is a window.
    void repaintNow() const { surfaces.repaint(); }
};

// One tool's behaviour on the magnified view: its press, move and release,
// the figure it previews and the figure it leaves. A tool keeps nothing of
// its own between events; the stroke under way is in the editor state.
//
// Unless a tool says otherwise, a left press begins a stroke, each move
// while it lasts takes the last preview away and draws the next one, and
// the release takes the previews away and leaves the final figure. Moves and
// releases also reach a tool that began no stroke itself, and they carry on
// whatever stroke is under way, with this tool's figures.
class ToolBehaviour {
public:
    virtual Tool tool() const noexcept = 0;
    // The tool's name from the tool table.
    std::string_view name() const noexcept;

    // pixel is the image pixel under the pointer, which may lie outside the
    // image while a button is held.
    virtual PressOutcome onMouseDown(ToolContext& context, MouseButton button, Point pixel) const;
    // The caller has already shown the pixel under the pointer; this draws
    // the stroke or its preview and repaints.
    virtual void onMouseMove(ToolContext& context, Point pixel) const;
    virtual void onMouseUp(ToolContext& context, Point pixel) const;
    // Whether the shape this tool draws takes a constraint, so that its
    // preview changes when the constraint does.
    virtual bool constrainable() const noexcept { return false; }

protected:
    // Each tool is one constant object (tools/tool_behaviours.h), never
    // copied and never deleted through this class.
    constexpr ToolBehaviour() = default;
    ~ToolBehaviour() = default;
    ToolBehaviour(const ToolBehaviour&) = delete;
    ToolBehaviour& operator=(const ToolBehaviour&) = delete;

    // The press of a stroke: the stroke starts and ends on pixel for now.
    static PressOutcome beginStroke(ToolContext& context, Point pixel);
    // The corner the shape is drawn to for the pointer at pixel, under the
    // context's constraint.
    Point cornerFor(const ToolContext& context, Point start, Point pixel) const noexcept;

    // The corner a constrained shape is drawn to for the pointer at pixel:
    // the pointer itself unless the tool constrains its shape.
    virtual Point constrained(Point start, Point pixel) const noexcept;

    // The preview for the box from the stroke's start to corner, in the
    // preview ink; none unless the tool draws one.
    virtual void drawPreview(Painter& painter, Point start, Point corner) const;
    // Takes away, at the release, the previews the moves left behind: by
    // default the last one, which is all the moves leave.
    virtual void erasePreviews(Painter& painter, const Stroke& stroke, Point released) const;
    // The figure the stroke leaves for good, in the pen ink; none unless the
    // tool draws one.
    virtual void drawFinal(Painter& painter, const Stroke& stroke, Point released) const;
};

} // namespace tesmora
