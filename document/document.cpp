/*
 * Turns pointer input and commands into changes of the image, recorded as steps. Pointer input
 * goes to a selection gesture or to the tools, while commands that bring a whole new picture pass
 * through replace(). A step is completed in a fixed order: the pixels and the modified mark are
 * changed, keep() hands them to the journal, and the listener is told after any repaint hold has
 * ended. keep() reads the name, mark and pixels as they stand, so they must be final before it
 * runs.
 */
#include "document/document.h"

#include "recovery/history.h"
#include "surface/pen_colour.h"

#include <algorithm>
#include <utility>

namespace tesmora {

Document::Document(Surfaces& surfaces, StepJournal& journal, DocumentListener& listener) :
    m_surfaces(surfaces), m_journal(journal), m_listener(listener)
{
}

// The kind's row in kSteps decides how the step is kept and whether the file is reported first.
// press(), release(), undo() and redo() tell the listener only when this gives true.
bool Document::keep(StepKind step, std::optional<Tool> tool, bool continues)
{
    const StepFacts& facts = stepFacts(step);
    if (facts.file == TouchesFile::Yes)
        m_journal.fileReadOrWritten(m_fileName);
    return m_journal.keep({step, tool, m_fileName, m_modified, m_surfaces.Image1.pixels(), continues}, facts.kept);
}

PressOutcome Document::press(Tool tool, MouseButton button, Point pixel, HeldKeys keys, PressedBy by)
{
    if (selects(tool) || m_select.gesture != Gesture::None)
        return pressToSelect(tool, button, pixel, keys, by);
    PressOutcome outcome;
    bool filled = false;
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        // A stroke draws within the selection it began with.
        if (!m_state.drawing) {
            putDown();
            m_clip.setSelection(m_selection);
            m_tools.setConstraint(tool, keys.shift ? ShapeConstraint::Constrained : ShapeConstraint::Free, pixel);
        }
        m_pointer = pixel;
        outcome = m_tools.press(tool, button, pixel);
        // Only raised here: a press that modifies nothing leaves an earlier mark standing.
        if (outcome.modification == Modification::Modified)
            m_modified = true;
        // A fill is done at its press; a stroke waits for its release.
        filled = !m_state.drawing && tool == Tool::flood && keep(StepKind::Fill);
    }
    if (filled)
        m_listener.stepCompleted(StepKind::Fill);
    return outcome;
}

void Document::move(Tool tool, Point pixel)
{
    if (m_select.gesture != Gesture::None) {
        moveToSelect(pixel);
        return;
    }
    m_pointer = pixel;
    m_tools.move(tool, pixel);
}

void Document::shiftChanged(Tool tool, bool held)
{
    if (m_select.gesture != Gesture::None)
        return;
    // A key change brings no position of its own, so the pixel of the last press or move serves.
    m_tools.setConstraint(tool, held ? ShapeConstraint::Constrained : ShapeConstraint::Free, m_pointer);
}

void Document::release(Tool tool, Point pixel)
{
    if (m_select.gesture != Gesture::None) {
        releaseToSelect(pixel);
        return;
    }
    bool drawn = false;
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        m_tools.release(tool, pixel);
        // A release that ended no stroke, or a stroke that drew nothing new,
        // is kept only if it changed something.
        drawn = !m_state.drawing && keep(StepKind::Stroke, tool);
    }
    if (drawn)
        m_listener.stepCompleted(StepKind::Stroke);
}

void Document::takeCheckpoint()
{
    putDown();
    m_surfaces.copy_bmp("buckup");
}

void Document::undo()
{
    bool undone = false;
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        // The whole move goes: the checkpoint was taken before the lift.
        if (m_float) {
            // Copied out first, because reset() destroys the float that holds it.
            const Selection before = m_float->selectionBefore;
            m_float.reset();
            setSelection(before);
        }
        m_surfaces.undo();
        undone = keep(StepKind::Undo);
    }
    if (undone)
        m_listener.stepCompleted(StepKind::Undo);
}

void Document::redo()
{
    putDown();
    bool redone = false;
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        // When the surfaces' redo() gives false, keep() is not reached; it would otherwise record
        // the step, as Redo is marked Kept::Always.
        redone = m_surfaces.redo() && keep(StepKind::Redo);
    }
    if (redone)
        m_listener.stepCompleted(StepKind::Redo);
}

bool Document::replace(std::span<const Colour> pixels, StepKind step)
{
    const StepFacts& facts = stepFacts(step);
    // AsItWas passes the present mark through: a modified document stays Yes, an unmodified one
    // No.
    const Modified modified = facts.modified == MarksModified::AsItWas ? (m_modified ? Modified::Yes : Modified::No)
        : facts.modified == MarksModified::Yes                         ? Modified::Yes
                                                                       : Modified::No;
    return replace(pixels, facts.checkpoint, modified, step);
}

// A wrong pixel count is refused before anything changes, the selection included. Once the image
// is replaced the result is true and the listener is told, whatever keep() answered.
bool Document::replace(std::span<const Colour> pixels, Checkpoint checkpoint, Modified modified, StepKind step)
{
    Surface& image = m_surfaces.Image1;
    if (pixels.size() != image.pixels().size())
        return false;
    // A command acts on the image as the screen shows it; a new image ends
    // the selection of the old one.
    if (step == StepKind::Open || step == StepKind::Restore || step == StepKind::Paste)
        deselect();
    else
        putDown();
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        // The side of assignPixels() decides what the checkpoint holds: for FlipLeftRight (Before)
        // the unflipped picture, for Open (After, below) the opened one. Keep makes neither copy.
        if (checkpoint == Checkpoint::Before)
            m_surfaces.copy_bmp("buckup");
        image.assignPixels(pixels);
        m_modified = modified == Modified::Yes;
        m_surfaces.copy_bmp("copy");
        if (checkpoint == Checkpoint::After)
            m_surfaces.copy_bmp("buckup");
        keep(step);
    }
    m_listener.stepCompleted(step);
    return true;
}

bool Document::edit(std::span<const Colour> pixels, StepKind step)
{
    // Identical pixels end here, with no checkpoint, step or notice. A span of another length
    // compares unequal and is then refused by replace().
    if (std::ranges::equal(pixels, m_surfaces.Image1.pixels()))
        return false;
    return replace(pixels, Checkpoint::Before, Modified::Yes, step);
}

void Document::reset(Colour transparent, Colour brush)
{
    deselect();
    setFileName(std::string());
    {
        Surfaces::RepaintsHeld held(m_surfaces);
        m_surfaces.blank(transparent, brush);
        m_modified = false;
        keep(StepKind::New);
    }
    m_listener.stepCompleted(StepKind::New);
}

void Document::recover(const recovery::History& recovered, std::string fileName)
{
    if (recovered.empty())
        return;
    deselect();
    setFileName(std::move(fileName));
    {
        // The recovered history already ends with this image: the journal
        // takes it over instead of keeping it as a step of its own.
        Surfaces::RepaintsHeld held(m_surfaces);
        m_surfaces.Image1.assignPixels(recovered.newestImage());
        m_modified = true;
        // The same two copies replace() makes for Checkpoint::After, so Undo goes back no further
        // than the recovered image.
        m_surfaces.copy_bmp("copy");
        m_surfaces.copy_bmp("buckup");
        m_journal.adopt(recovered);
    }
    m_listener.workRecovered();
}

void Document::setFileName(std::string name)
{
    m_fileName = std::move(name);
    m_listener.fileNameChanged();
}

void Document::markSaved()
{
    putDown();
    m_modified = false;
    // Save is a kind that touches the file, so keep() also reports m_fileName to the journal: a
    // new name must be set before markSaved() is called.
    keep(StepKind::Save);
    m_listener.stepCompleted(StepKind::Save);
}

void Document::setPenColour(Colour colour) noexcept { setPenColor(m_state, m_surfaces.Image1, colour); }

void Document::setBrushColour(Colour colour) noexcept { m_surfaces.Image1.brush.color = colour; }

} // namespace tesmora
