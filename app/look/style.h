#pragma once

#include <QProxyStyle>

namespace tesmora {

// The desktop's style, except for the arrow of a bar's button for items
// that do not fit, and the face of a tool button that is down. Every menu bar asks for that arrow when it is made, and
// the style's own is a PNG file whose reading loads every image-format
// plugin at start-up; ours is drawn in code like the tool pictures.
class TesmoraStyle final : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
};

} // namespace tesmora
