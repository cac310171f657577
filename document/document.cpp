#include "document/document.h"

#include <algorithm>
#include <utility>

namespace tesmora {

bool Document::replace(std::span<const Colour> pixels, Checkpoint checkpoint, Modified modified, DocumentStep step)
{
    Surface& image = m_surfaces.Image1;
    if (pixels.size() != image.pixels().size())
        return false;
    if (checkpoint == Checkpoint::Before)
        m_surfaces.copy_bmp("buckup");
    image.assignPixels(pixels);
    m_modified = modified == Modified::Yes;
    m_surfaces.copy_bmp("copy");
    if (checkpoint == Checkpoint::After)
        m_surfaces.copy_bmp("buckup");
    m_listener.stepCompleted(step);
    return true;
}

bool Document::edit(std::span<const Colour> pixels, DocumentStep step)
{
    if (std::ranges::equal(pixels, m_surfaces.Image1.pixels()))
        return false;
    return replace(pixels, Checkpoint::Before, Modified::Yes, step);
}

void Document::reset(Colour transparent, Colour brush)
{
    setFileName(std::string());
    m_surfaces.blank(transparent, brush);
    m_modified = false;
    m_listener.stepCompleted(DocumentStep::New);
}

void Document::setFileName(std::string name)
{
    m_fileName = std::move(name);
    m_listener.fileNameChanged();
}

void Document::markSaved()
{
    m_modified = false;
    m_listener.stepCompleted(DocumentStep::Save);
}

} // namespace tesmora
