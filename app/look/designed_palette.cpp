/*
 * Fills a QPalette from fixed RGB values, one colour group at a time; the Disabled group differs
 * from the others only in its text, Base and highlight colours.
 */
#include "app/look/designed_palette.h"

namespace tesmora {

QPalette designedPalette()
{
    const QColor face(240, 240, 240);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor grey(109, 109, 109);
    QPalette p;
    // NColorGroups counts the real groups, Active, Disabled and Inactive; Current and All come
    // after it in the enum, so the cast never yields them.
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = static_cast<QPalette::ColorGroup>(g);
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? grey : black;
        p.setColor(group, QPalette::Window, face);
        p.setColor(group, QPalette::Button, face);
        // A disabled field takes the window's 240 grey, so it no longer stands out as a place to
        // type.
        p.setColor(group, QPalette::Base, disabled ? face : white);
        p.setColor(group, QPalette::AlternateBase, QColor(245, 245, 245));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::BrightText, white);
        p.setColor(group, QPalette::PlaceholderText, grey);
        p.setColor(group, QPalette::Light, white);
        p.setColor(group, QPalette::Midlight, QColor(227, 227, 227));
        p.setColor(group, QPalette::Mid, QColor(160, 160, 160));
        p.setColor(group, QPalette::Dark, QColor(160, 160, 160));
        p.setColor(group, QPalette::Shadow, QColor(105, 105, 105));
        // Inactive shares the blue with Active, so a selection keeps its colour when the window
        // loses focus.
        p.setColor(group, QPalette::Highlight, disabled ? QColor(204, 204, 204) : QColor(0, 120, 215));
        p.setColor(group, QPalette::HighlightedText, disabled ? grey : white);
        p.setColor(group, QPalette::Link, QColor(0, 0, 255));
        p.setColor(group, QPalette::LinkVisited, QColor(128, 0, 128));
        p.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 225));
        p.setColor(group, QPalette::ToolTipText, black);
    }
    return p;
}

} // namespace tesmora
