#pragma once

#include <QProxyStyle>

namespace tesmora {

// The desktop's style, except for the arrow of a bar's button for items
// that do not fit. Every menu bar asks for that arrow when it is made; the
// style's own is a PNG file, and reading one makes Qt load every image-format
// plugin (and libjpeg with them) only to ask each whether it reads PNG: some
// ten milliseconds of start-up for an arrow the fixed-size window never
// shows. Ours is drawn in code like the tool pictures.
class TesmoraStyle final : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
};

} // namespace tesmora
