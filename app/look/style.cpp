#include "app/look/style.h"

#include "app/look/glyphs.h"

#include <QStyleOption>

namespace tesmora {

namespace {

// QColor::darker() factor, in percent, of a down tool button's face.
constexpr int kDownFaceDarker = 118;

} // namespace

QIcon TesmoraStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton: return QIcon(extensionGlyph(Qt::Horizontal));
    case SP_ToolBarVerticalExtensionButton: return QIcon(extensionGlyph(Qt::Vertical));
    default: return QProxyStyle::standardIcon(icon, option, widget);
    }
}

void TesmoraStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // Desktop styles shade a tool button that stays down only a few levels
    // darker than the others, too faint to tell which tool is chosen. Its
    // face is drawn from a clearly darker button colour instead.
    if (element == PE_PanelButtonTool && (option->state & State_On)) {
        QStyleOption down(*option);
        down.palette.setColor(QPalette::Button, option->palette.color(QPalette::Button).darker(kDownFaceDarker));
        QProxyStyle::drawPrimitive(element, &down, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace tesmora
