#pragma once

#include "colours/colour_listener.h"
#include "core/colour.h"
#include "core/editor_state.h"
#include "core/steps.h"
#include "core/tool.h"
#include "document/step_journal.h"
#include "surface/surfaces.h"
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
};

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
    // A stroke has been pressed and not yet released.
    bool drawing() const noexcept { return m_state.drawing; }

    // The tools on the magnified view, at image pixels (which may lie
    // outside the image while a button is held). A stroke is one step at its
    // release, a fill one at its press; nothing of a preview is ever kept.
    PressOutcome press(Tool tool, MouseButton button, Point pixel);
    void move(Tool tool, Point pixel);
    void release(Tool tool, Point pixel);
    // The mirror the tools draw with, from the next press on.
    void setMirror(Mirror mirror) noexcept { m_tools.setMirror(mirror); }

    // A tool button was clicked: Undo comes back to the image as it is now.
    void takeCheckpoint();
    // Back to the checkpoint; a second Undo changes nothing and is no step.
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
    bool keep(StepKind step, std::optional<Tool> tool = std::nullopt);

    Surfaces& m_surfaces;
    EditorState m_state;
    ToolHandlers m_tools{m_state, m_surfaces};
    StepJournal& m_journal;
    DocumentListener& m_listener;
    std::string m_fileName;
    bool m_modified = false;
};

} // namespace tesmora
