#pragma once

#include "colours/colour_listener.h"
#include "core/colour.h"
#include "core/editor_state.h"
#include "core/steps.h"
#include "core/tool.h"
#include "document/step_journal.h"
#include "surface/floating_piece.h"
#include "surface/selection.h"
#include "surface/surfaces.h"
#include "tools/clip_painter.h"
#include "tools/image_painter.h"
#include "tools/mirror.h"
#include "tools/tools.h"

#include <optional>
#include <span>
#include <string>

namespace tesmora::recovery {
class History;
}

namespace tesmora {

// What the window hears from the document, always after the step is in the
// journal and on the screen.
class DocumentListener {
public:
    virtual ~DocumentListener() = default;
    // file_name changed: the captions follow it.
    virtual void fileNameChanged() = 0;
    // A step is complete: the image, its view, its checkpoint, file_name and
    // modified are all as the step leaves them, and the journal holds it.
    // Told once per step.
    virtual void stepCompleted(StepKind step) = 0;
    // The work of a run that died is in place, and its history with it.
    virtual void workRecovered() { }
    // The selection, or the piece floating, changed: the view's outline
    // follows it.
    virtual void selectionChanged() { }
};

// Keys held with a press, which change what a selection tool does.
struct HeldKeys {
    bool shift = false;
    bool control = false;
};

// Where a press comes from: the pointer, or the keyboard cursor, which
// selects and never drags (its arrows move the cursor; Ctrl + arrows move
// the pixels).
enum class PressedBy { Pointer, Keys };

// The image as a document: the Image1 surface with its view and checkpoint,
// the file it belongs to and whether it has unsaved changes. It is the one
// door for every change of the image: strokes and fills, Undo and Redo,
// and every new image put in place. Each completed step is written to the
// journal first, then shown, and then the listener is told.
//
// It hears the colour model too: the pen and brush it draws and fills with
// follow the model's colours.
class Document final : public ColourListener {
public:
    Document(Surfaces& surfaces, StepJournal& journal, DocumentListener& listener);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Full path of the document as the file system's bytes, which need not
    // be UTF-8; empty for a new image. It becomes text only to be shown.
    const std::string& file_name() const noexcept { return m_fileName; }
    // Drawn on since last blanked, opened or saved.
    bool modified() const noexcept { return m_modified; }
    const Surface& image() const noexcept { return m_surfaces.Image1; }
    // The stroke under way and the pen colour it draws with.
    const EditorState& state() const noexcept { return m_state; }
    // A stroke, or a selection tool's drag, has been pressed and not yet
    // released.
    bool drawing() const noexcept { return m_state.drawing || m_select.gesture != Gesture::None; }

    // The tools on the magnified view, at image pixels (which may lie
    // outside the image while a button is held). A stroke is one step at its
    // release, a fill one at its press; nothing of a preview is ever kept.
    //
    // The selection tools select: a drag with 範囲選択 selects the pixels
    // from the pressed to the released one, a click with 色で選択 those of
    // the clicked colour connected to it (with Shift, everywhere); Shift adds
    // a rectangle, Control adds a colour, the right button takes away. A drag
    // that starts inside the selection lifts its pixels and moves them (with
    // Control held, copies them), a whole pixel at a time.
    PressOutcome press(
        Tool tool, MouseButton button, Point pixel, HeldKeys keys = {}, PressedBy by = PressedBy::Pointer);
    void move(Tool tool, Point pixel);
    void release(Tool tool, Point pixel);
    // Shift went down or up while a button is held: a line, box or ellipse
    // under way is held to its clean form while Shift is down (as it is
    // when Shift is held at the press), and its preview follows at once at
    // the pixel the pointer last reached.
    void shiftChanged(Tool tool, bool held);
    // The mirror the tools draw with, from the next press on.
    void setMirror(Mirror mirror) noexcept { m_tools.setMirror(mirror); }
    // How the pen draws, from the next press on.
    void setPenStroke(PenStroke stroke) noexcept { m_tools.setPenStroke(stroke); }

    // A tool button was clicked: a floating piece is put down, and Undo
    // comes back to the image as it is now.
    void takeCheckpoint();
    // Back to the checkpoint; a second Undo changes nothing and is no step.
    // While a piece floats, the whole move goes, back to before the lift.
    void undo();
    // The image as it was before the last Undo, once.
    void redo();

    // Puts pixels, kImageSize x kImageSize of them row by row, in place of
    // the image as one step, taking the checkpoint and setting modified as
    // the step's kind does (core/steps.h). Returns false, changing nothing
    // and telling no one, when pixels is not a whole image.
    bool replace(std::span<const Colour> pixels, StepKind step);
    // The same with the checkpoint and the mark given.
    bool replace(std::span<const Colour> pixels, Checkpoint checkpoint, Modified modified, StepKind step);
    // A command's new image as one step that Undo takes back and Redo brings
    // again, as a paste is. Returns false, changing nothing at all and
    // telling no one, when pixels are the image as it is or not a whole image.
    bool edit(std::span<const Colour> pixels, StepKind step);

    // A new image: no name, every pixel transparent, the checkpoint taken,
    // the brush given its colour, not modified.
    void reset(Colour transparent, Colour brush);
    // The work of a run that died, as its last step left it, unsaved, where
    // Undo starts afresh: the journal carries on from its history, which
    // already ends with this image. fileName is the name it keeps, or empty.
    void recover(const recovery::History& recovered, std::string fileName);

    void setFileName(std::string name);
    // The image was written to file_name.
    void markSaved();

    // The selection: the pixels the tools and the commands act on, none
    // when nothing is selected. While a piece floats it is the piece's.
    const Selection& selection() const noexcept { return m_selection; }
    bool floating() const noexcept { return m_float.has_value(); }
    // Puts a floating piece down where it is; the selection stays around it.
    // Every command but Undo and the piece's own calls it first.
    void putDown();
    void selectAll();
    // Puts a floating piece down and ends the selection.
    void deselect();
    // The selected pixels one pixel further, lifting them at the first.
    void nudge(int dx, int dy);
    // Flips, turns or shifts the selected pixels, lifting them first; false
    // without a selection.
    bool transformSelection(Transform transform);
    // The selected pixels made transparent olive, as one step of the kind
    // given (削除, 切り取り); false when nothing changes.
    bool eraseSelection(StepKind step);
    // The smallest box around the selected pixels, the rest of it olive, and
    // where it lies on the image; none without a selection.
    struct Piece {
        Surface pixels;
        Point at;
    };
    std::optional<Piece> selectedPiece() const;
    // A picture pasted as a floating piece at its top-left corner at, one
    // step; it may be at most the image's size.
    void pasteFloating(const Surface& picture, Point at);

    // The colours the tools draw and fill with: the image's pen and brush,
    // and the editor state's pen_color that the tools put back on the pen
    // after every preview. Nothing else sets them but the tools while they
    // draw.
    void setPenColour(Colour colour) noexcept;
    void setBrushColour(Colour colour) noexcept;
    void penColourChanged(Colour colour) override { setPenColour(colour); }
    void brushColourChanged(Colour colour) override { setBrushColour(colour); }

private:
    // Writes the step that just completed to the journal, unless its kind is
    // kept only when something changed and nothing did. Returns whether it
    // was kept.
    bool keep(StepKind step, std::optional<Tool> tool = std::nullopt, bool continues = false);

    // The selection tools' gestures (document_selection.cpp).
    PressOutcome pressToSelect(Tool tool, MouseButton button, Point pixel, HeldKeys keys, PressedBy by);
    void moveToSelect(Point pixel);
    void releaseToSelect(Point pixel);
    void selectAt(Tool tool, Point from, Point to);
    void lift(LiftMode mode, StepKind step);
    // The image shows the piece over its base.
    void showFloating();
    // Writes the piece as it now lies, as the step that lifted it.
    void keepFloating();
    void setSelection(const Selection& selection);

    // A selection tool's gesture under way.
    enum class Gesture { None, Selecting, MaybeDragging, Dragging };
    struct SelectGesture {
        Gesture gesture = Gesture::None;
        Tool tool = Tool::rectsel;
        Point start;
        Point last;
        // What the gesture does to the selection it started from.
        enum class Change { Replace, Add, TakeAway } change = Change::Replace;
        ColourReach reach = ColourReach::Connected;
        Selection before;
        LiftMode liftMode = LiftMode::Move;
    };
    // A piece lifted and not yet put down.
    struct Float {
        FloatingPiece piece;
        Surface base;
        StepKind step;
        // The selection before the lift, for an Undo while it floats.
        Selection selectionBefore;
        // Whether a step of it is already in the journal.
        bool kept = false;
    };

    Surfaces& m_surfaces;
    EditorState m_state;
    // The tools paint through the clip painter, which lets through only the
    // selected pixels while there is a selection.
    ImagePainter m_imagePainter{m_surfaces.Image1, m_state};
    ClipPainter m_clip{m_imagePainter, m_surfaces.Image1};
    ToolHandlers m_tools{m_state, m_surfaces, m_clip};
    Selection m_selection;
    SelectGesture m_select;
    std::optional<Float> m_float;
    StepJournal& m_journal;
    DocumentListener& m_listener;
    std::string m_fileName;
    bool m_modified = false;
    // The pixel the pointer last reached, for a shape drawn again where it
    // is when Shift changes.
    Point m_pointer;
};

} // namespace tesmora
