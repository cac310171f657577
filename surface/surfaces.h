#pragma once

#include "surface/canvas.h"
#include "surface/magnified_view.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tesmora {

// What copy_bmp copies, by the modes' own names: "buckup" takes the
// checkpoint, "copy" shows the image in the view, "restore" brings the
// checkpoint back. A mode is made from its name while compiling, so a
// misspelt mode does not build instead of silently copying nothing.
class CopyMode {
public:
    enum class Kind { buckup, copy, restore };

    consteval CopyMode(const char* name) : m_kind(kindOf(name)) { }
    constexpr Kind kind() const noexcept { return m_kind; }

private:
    static consteval Kind kindOf(std::string_view name)
    {
        if (name == "buckup")
            return Kind::buckup;
        if (name == "copy")
            return Kind::copy;
        if (name == "restore")
            return Kind::restore;
        throw "copy_bmp knows the modes \"buckup\", \"copy\" and \"restore\" only";
    }

    Kind m_kind;
};

// The three surfaces behind the editor: the 32 x 32 document, its eight-fold
// magnified view with the pixel grid, and the hidden checkpoint for Undo.
class Surfaces {
public:
    static constexpr int kImageSize = MagnifiedView::kImageSize;
    static constexpr int kZoom = MagnifiedView::kZoom;
    static constexpr int kViewSize = MagnifiedView::kViewSize;

    Surfaces() = default;
    // The magnified view refers to this object's Image2.
    Surfaces(const Surfaces&) = delete;
    Surfaces& operator=(const Surfaces&) = delete;

    // The document's image. Strokes and fills draw on it; a whole new image
    // comes only through the document's replace(), which keeps the
    // checkpoint, the view and the journal in step with it.
    Surface Image1{kImageSize, kImageSize};
    Surface Image2{kViewSize, kViewSize};
    Surface buck_bmp{kImageSize, kImageSize};

    // Set by the window: carries out every pending repaint before it returns,
    // so the user sees each step of a drag as it happens.
    std::function<void()> repaintNow;

    // Copies between the surfaces by mode, then draws the grid and repaints:
    // "buckup" is takeCheckpoint(), "copy" showImage(), "restore"
    // restoreCheckpoint().
    void copy_bmp(CopyMode mode);
    // The image becomes the checkpoint Undo goes back to.
    void takeCheckpoint();
    // The view is rebuilt from the image.
    void showImage();
    // The checkpoint is put back into the image, and shown.
    void restoreCheckpoint();

    // While one of these lives, repaints wait and are carried out, once, as
    // the last one ends: a step is written to the journal before the screen
    // shows it.
    class RepaintsHeld {
    public:
        explicit RepaintsHeld(Surfaces& surfaces) noexcept : m_surfaces(surfaces) { ++m_surfaces.m_repaintsHeld; }
        ~RepaintsHeld();
        RepaintsHeld(const RepaintsHeld&) = delete;
        RepaintsHeld& operator=(const RepaintsHeld&) = delete;

    private:
        Surfaces& m_surfaces;
    };
    // Carries out the window's pending repaints now, or once the repaints
    // are no longer held.
    void repaint();

    // Black grid lines on every eighth row and column of the magnified view.
    void waku();

    // Undo: back to the checkpoint, as copy_bmp("restore"), keeping the image
    // as it was for one Redo. A second Undo keeps what the first kept.
    void undo();
    // Brings back the image as it was before the last Undo, once. Anything
    // that wrote into the image or the checkpoint since (a stroke, a fill, a
    // paste, Open, New, a tool click) has made it forget; returns false then.
    bool redo();

    // Fills both visible surfaces with the transparent colour, takes the
    // checkpoint, gives both the brush colour and draws the grid.
    void blank(Colour transparent, Colour brush);

    // The Image2 pixels that copy_bmp, waku and blank changed since the last
    // call, as boxes made of whole kZoom x kZoom blocks, none overlapping, so
    // the window repaints no more of the view than that; empty when nothing
    // changed. Pixels written into Image2 any other way are not in them.
    std::vector<Rect> takeViewChanges() { return m_view.takeChanges(); }

private:
    bool canRedo() const noexcept;

    int m_repaintsHeld = 0;
    bool m_repaintWaiting = false;

    MagnifiedView m_view{Image2};

    // The image before the last Undo, and the write counts of the image and
    // the checkpoint just after it: while both hold, nothing has changed
    // since, and Redo may bring the image back.
    std::vector<Colour> m_beforeUndo;
    std::uint64_t m_imageWritesAfterUndo = 0;
    std::uint64_t m_checkpointWritesAfterUndo = 0;
};

} // namespace tesmora
