/*
 * Draws the toolbar extension arrows in code, one glyph for each orientation, and passes every
 * other standard icon on to the proxied style.
 */
#include "app/style.h"

#include "app/glyphs.h"

namespace tesmora {

QIcon TesmoraStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton: return QIcon(extensionGlyph(Qt::Horizontal));
    case SP_ToolBarVerticalExtensionButton: return QIcon(extensionGlyph(Qt::Vertical));
    default: return QProxyStyle::standardIcon(icon, option, widget);
    }
}

} // namespace tesmora
