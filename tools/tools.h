#pragma once

#include "core/editor_state.h"
#include "core/tool.h"
#include "surface/surfaces.h"
#include "tools/image_painter.h"
#include "tools/mirror.h"
#include "tools/mirror_painter.h"
#include "tools/painter.h"
#include "tools/tool_behaviour.h"

#include <optional>

namespace tesmora {

// How the pen draws: every pixel the pointer passes, or one pixel thin, with
// no L-shaped corner where the stroke turns.
enum class PenStroke { Plain, PixelPerfect };

// Press, move and release on the magnified view, passed to the chosen
// tool's behaviour (tools/tool_behaviours.h). Strokes preview their shape
// in XOR on the document itself and draw it for good on release; flood fill
// and the picker act on the press alone.
//
// While a mirror is on, the tools paint through a mirror painter in front of
// the painter they use otherwise, and each figure comes with its mirror
// images; with the mirror off they reach that painter directly.
class ToolHandlers {
public:
    // The tools paint straight into the document.
    ToolHandlers(EditorState& state, Surfaces& surfaces);
    // The tools paint through painter, which wraps the document's own
    // painter or stands in for it.
    ToolHandlers(EditorState& state, Surfaces& surfaces, Painter& painter);
    ToolHandlers(const ToolHandlers&) = delete;
    ToolHandlers& operator=(const ToolHandlers&) = delete;

    // pixel is the image pixel under the pointer, which may lie outside the
    // image while a button is held.
    PressOutcome press(Tool tool, MouseButton button, Point pixel);
    // The caller has already shown the pixel under the pointer; this draws
    // the stroke or its preview and repaints.
    void move(Tool tool, Point pixel);
    void release(Tool tool, Point pixel);

    // The mirror the tools draw with. A stroke under way keeps the mirror it
    // began with, so that its previews are taken away as they were drawn;
    // the new one holds from the next press on.
    void setMirror(Mirror mirror) noexcept;
    Mirror mirror() const noexcept { return m_mirror; }

    // Holds the shapes to clean forms, or lets them follow the pointer. A
    // shape under way is drawn again at once for pointer, the pixel the
    // pointer last reached, when the tool draws its shape under a
    // constraint; the rest never notice.
    void setConstraint(Tool tool, ShapeConstraint constraint, Point pointer);
    ShapeConstraint constraint() const noexcept { return m_constraint; }

    // Whether the pen leaves L-shaped corners where a stroke turns or puts
    // them back as they were, from the next press on.
    void setPenStroke(PenStroke stroke) noexcept { m_penStroke = stroke; }
    PenStroke penStroke() const noexcept { return m_penStroke; }

private:
    ToolContext context() noexcept;

    EditorState& m_state;
    Surfaces& m_surfaces;
    ImagePainter m_imagePainter;
    Painter& m_painter;
    MirrorPainter m_mirrorPainter;
    Mirror m_mirror;
    ShapeConstraint m_constraint = ShapeConstraint::Free;
    PenStroke m_penStroke = PenStroke::Plain;
    // The pixel-perfect pen's stroke under way.
    std::optional<PixelPerfectStroke> m_pixelPerfect;
};

} // namespace tesmora
