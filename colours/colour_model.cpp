/*
 * Keeps the current colours and tells the listeners of changes, in the order they were added. A
 * value is stored before anyone is told, so a listener that reads the model back sees the new one.
 * Both setters end in used(), which updates the recent colours after the pen or brush has been
 * announced.
 */
#include "colours/colour_model.h"

#include <algorithm>

namespace tesmora {

void ColourModel::setPen(Colour colour)
{
    if (colour != m_pen) {
        m_pen = colour;
        // A listener must not add or remove listeners while it is being told, as that would
        // invalidate this loop.
        for (ColourListener* l : m_listeners)
            l->penColourChanged(colour);
    }
    used(colour);
}

void ColourModel::setBrush(Colour colour)
{
    if (colour != m_brush) {
        m_brush = colour;
        for (ColourListener* l : m_listeners)
            l->brushColourChanged(colour);
    }
    used(colour);
}

void ColourModel::used(Colour colour)
{
    // Already the newest, it would change nothing.
    if (!m_recent.colours().empty() && m_recent.colours().front() == colour)
        return;
    m_recent.add(colour);
    for (ColourListener* l : m_listeners)
        l->recentColoursChanged(m_recent);
}

void ColourModel::restoreRecent(const palette::RecentColours& recent)
{
    if (recent == m_recent)
        return;
    m_recent = recent;
    for (ColourListener* l : m_listeners)
        l->recentColoursChanged(m_recent);
}

void ColourModel::addListener(ColourListener& listener)
{
    // Only the pointer is kept, so a listener must be removed before it is destroyed.
    m_listeners.push_back(&listener);
    listener.penColourChanged(m_pen);
    listener.brushColourChanged(m_brush);
    listener.recentColoursChanged(m_recent);
}

void ColourModel::removeListener(ColourListener& listener) { std::erase(m_listeners, &listener); }

} // namespace tesmora
