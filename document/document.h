#pragma once

#include "core/colour.h"
#include "surface/surfaces.h"

#include <span>
#include <string>

namespace tesmora {

// Where Undo goes once the image has been replaced.
enum class Checkpoint {
    Before, // taken from the image being replaced: Undo takes the replacement back
    After, // taken from the new image: Undo goes back no further than it
    Keep, // left as it was
};

// Whether the image counts as changed since it was last blanked, opened or
// saved.
enum class Modified { No, Yes };

// A completed step of the document, which the window keeps in its journal
// under a name of its own. A new kind of step is a new value here.
enum class DocumentStep {
    New, // blanked
    Open, // a file read into the image, chosen, dropped or named at start
    Save,
    Paste,
    Restore, // an older step brought back from the history
    Recovered, // the work of a run that died, whose own journal carries on
    FlipLeftRight,
    FlipTopBottom,
    RotateRight,
    RotateLeft,
    Rotate180,
    Shift, // one pixel, any way round
    ReplaceColour, // every pixel of one colour, wherever it lies
};

// What the window hears from the document.
class DocumentListener {
public:
    virtual ~DocumentListener() = default;
    // file_name changed: the captions follow it.
    virtual void fileNameChanged() = 0;
    // A step is complete: the image, its view, its checkpoint, file_name and
    // modified are all as the step leaves them. Told once per step.
    virtual void stepCompleted(DocumentStep step) = 0;
};

// The image as a document: the Image1 surface, the file it belongs to and
// whether it has unsaved changes. Every way of putting a whole new image in
// place goes through replace(); strokes and fills draw on the surface
// themselves and only mark the document modified.
class Document {
public:
    Document(Surfaces& surfaces, DocumentListener& listener) : m_surfaces(surfaces), m_listener(listener) { }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Full path of the document as the file system's bytes, which need not
    // be UTF-8; empty for a new image. It becomes text only to be shown.
    const std::string& file_name() const noexcept { return m_fileName; }
    // Drawn on since last blanked, opened or saved.
    bool modified() const noexcept { return m_modified; }
    const Surface& image() const noexcept { return m_surfaces.Image1; }

    // Puts pixels, kImageSize x kImageSize of them row by row, in place of
    // the image as one step: the checkpoint as asked, the new image, modified
    // as asked, the view showing it, and then the listener told of the step.
    // Returns false, changing nothing and telling no one, when pixels is not
    // a whole image.
    bool replace(std::span<const Colour> pixels, Checkpoint checkpoint, Modified modified, DocumentStep step);
    // A command's new image as one step that Undo takes back and Redo brings
    // again, as a paste is: the checkpoint first, then the image, modified.
    // Returns false, changing nothing at all and telling no one, when pixels
    // are the image as it is or not a whole image.
    bool edit(std::span<const Colour> pixels, DocumentStep step);

    // A new image: no name, every pixel transparent, the checkpoint taken,
    // the brush given its colour, not modified.
    void reset(Colour transparent, Colour brush);

    void setFileName(std::string name);
    // A stroke or fill drew on the image.
    void markModified() noexcept { m_modified = true; }
    // The image was written to file_name.
    void markSaved();

private:
    Surfaces& m_surfaces;
    DocumentListener& m_listener;
    std::string m_fileName;
    bool m_modified = false;
};

} // namespace tesmora
