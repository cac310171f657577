#include "app/preview/preview_tile.h"

#include "core/qt/qt_colour.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace tesmora {

namespace {

// Between the pictures and the backdrop's name.
constexpr int kCaptionGap = 4;

// A tile is a picture to assistive technology, named for its backdrop.
QAccessibleInterface* accessibleTile(const QString& className, QObject* object)
{
    if (object && object->isWidgetType() && className == QLatin1String(PreviewTile::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

void installAccessibleTile()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleTile);
        return true;
    }();
    (void)installed;
}

} // namespace

PreviewTile::PreviewTile(const preview::Backdrop& backdrop, const QString& name, QWidget* parent) :
    QWidget(parent), m_backdrop(backdrop), m_name(name), m_image(0, 0)
{
    installAccessibleTile();
    setObjectName(QStringLiteral("previewTile"));
    setAccessibleName(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ: %1").arg(name));
    setAccessibleDescription(QStringLiteral("実際の大きさ、2倍の大きさ、3 × 3 に並べたもの"));
    // Tab goes from tile to tile, so a screen reader reads each one.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kPictureWidth, kPictureHeight + kCaptionGap + fontMetrics().height() + kCaptionGap);
}

void PreviewTile::setImage(const Surface& image)
{
    const std::span<const Colour> now = image.pixels();
    const std::span<const Colour> shown = m_image.pixels();
    if (image.width() == m_image.width() && std::equal(now.begin(), now.end(), shown.begin(), shown.end()))
        return;
    m_image = image;
    m_pictureStale = true;
    update(0, 0, kPictureWidth, kPictureHeight);
}

QImage PreviewTile::pictureAt(qreal scale) const
{
    // Whole screen pixels, enough to cover the pictures' part of the tile.
    const int width = static_cast<int>(std::ceil(kPictureWidth * scale));
    const int height = static_cast<int>(std::ceil(kPictureHeight * scale));
    const preview::TileLayout layout = preview::tileLayout(m_image.width(), m_image.height(), width, height);
    const Surface tile = preview::composeTile(m_image, m_backdrop, layout);
    QImage picture = qImageOf<toQRgb>(tile.pixels(), tile.width(), tile.height(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    return picture;
}

void PreviewTile::paintEvent(QPaintEvent*)
{
    const qreal scale = devicePixelRatioF();
    if (m_pictureStale || m_picture.devicePixelRatio() != scale) {
        m_picture = pictureAt(scale);
        m_pictureStale = false;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture starts on a screen pixel, so each of its pixels is one of
    // the screen's: where the tile's corner falls between them, as at some
    // fractional scales, the picture moves to the next.
    const QPointF corner = QPointF(mapTo(window(), QPoint(0, 0))) * scale;
    const QPointF onPixel((std::round(corner.x()) - corner.x()) / scale, (std::round(corner.y()) - corner.y()) / scale);
    p.setClipRect(0, 0, kPictureWidth, kPictureHeight);
    p.drawImage(onPixel, m_picture);
    p.setClipping(false);

    const QRect caption(0, kPictureHeight + kCaptionGap, width(), fontMetrics().height());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter, m_name);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        const int textWidth = fontMetrics().horizontalAdvance(m_name);
        focus.rect = QRect((width() - textWidth) / 2 - 2, caption.top() - 1, textWidth + 4, caption.height() + 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

} // namespace tesmora
