/*
 * Keeps the image, its checkpoint and the magnified view in step, and handles undo, redo and
 * repaints. The copy modes move pixels between the image and the checkpoint or show them, and each
 * ends in repaint(). Undo keeps the image it replaces, and redo is offered only while the write
 * counts noted then still hold.
 */
#include "surface/surfaces.h"

#include <utility>

namespace tesmora {

namespace {
Rect wholeOf(const Surface& s) { return Rect{0, 0, s.width(), s.height()}; }
} // namespace

void Surfaces::copy_bmp(CopyMode mode)
{
    switch (mode.kind()) {
    case CopyMode::Kind::buckup: takeCheckpoint(); break;
    case CopyMode::Kind::copy: showImage(); break;
    case CopyMode::Kind::restore: restoreCheckpoint(); break;
    }
}

void Surfaces::takeCheckpoint()
{
    // Taking the checkpoint leaves the grid to waku; showing an image in
    // the view stretches it eight-fold and draws the grid over it in one go.
    BitBlt(buck_bmp, 0, 0, kImageSize, kImageSize, Image1, 0, 0);
    waku();
    repaint();
}

void Surfaces::showImage()
{
    m_view.show(Image1);
    repaint();
}

void Surfaces::restoreCheckpoint()
{
    BitBlt(Image1, 0, 0, kImageSize, kImageSize, buck_bmp, 0, 0);
    m_view.show(buck_bmp);
    repaint();
}

Surfaces::RepaintsHeld::~RepaintsHeld()
{
    // Only the last holder to go repaints, once for however many requests came in. The flag is
    // cleared before repaint() runs, and an inner holder leaves it set for the outer one.
    if (--m_surfaces.m_repaintsHeld == 0 && std::exchange(m_surfaces.m_repaintWaiting, false))
        m_surfaces.repaint();
}

void Surfaces::undo()
{
    // A second undo in a row keeps the image from before the first, so redo still returns to that
    // one.
    if (!canRedo())
        m_beforeUndo.assign(Image1.pixels().begin(), Image1.pixels().end());
    copy_bmp("restore");
    // Noted after the restore, whose own write into Image1 would otherwise rule out redo at once.
    m_imageWritesAfterUndo = Image1.writeCount();
    m_checkpointWritesAfterUndo = buck_bmp.writeCount();
}

bool Surfaces::canRedo() const noexcept
{
    return !m_beforeUndo.empty() && Image1.writeCount() == m_imageWritesAfterUndo &&
        buck_bmp.writeCount() == m_checkpointWritesAfterUndo;
}

bool Surfaces::redo()
{
    if (!canRedo())
        return false;
    Image1.assignPixels(m_beforeUndo);
    // Emptying it makes canRedo() false until the next undo.
    m_beforeUndo.clear();
    copy_bmp("copy");
    return true;
}

void Surfaces::waku()
{
    const int w = Image2.width();
    const int h = Image2.height();
    Image2.pen.color = clBlack;
    // The last line of each run lies just outside the surface and is clipped.
    for (int a = 0; a <= w / kZoom; ++a) {
        Image2.MoveTo(a * kZoom, 0);
        Image2.LineTo(a * kZoom, h);
    }
    for (int a = 0; a <= h / kZoom; ++a) {
        Image2.MoveTo(0, a * kZoom);
        Image2.LineTo(w, a * kZoom);
    }
    // The lines went straight into Image2, not through show(), so the view has to be told.
    m_view.changedEverywhere();
}

void Surfaces::blank(Colour transparent, Colour brush)
{
    Image1.brush.color = transparent;
    Image1.FillRect(wholeOf(Image1));
    Image2.brush.color = transparent;
    Image2.FillRect(wholeOf(Image2));
    m_view.changedEverywhere();
    // The checkpoint must follow the fills, or undo would bring back the picture from before the
    // blanking.
    copy_bmp("buckup");
    Image1.brush.color = brush;
    Image2.brush.color = brush;
    waku();
}

void Surfaces::repaint()
{
    if (m_repaintsHeld > 0)
        m_repaintWaiting = true;
    else if (repaintNow)
        repaintNow();
}

} // namespace tesmora
