#include "app/preview/preview_tile.h"

#include "core/image_size.h"
#include "core/qt/qt_colour.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace tesmora {

namespace {

// Between the pictures and the backdrop's name, and around the name.
constexpr int kCaptionGap = 4;
// Every side of a tile is a multiple of this, so that, with the window's
// margins and spacing, each tile's corner falls on a screen pixel at the
// scales desktops offer (1.25, 1.5, 1.75, 2 …).
constexpr int kAlign = 4;

int alignedUp(int n) { return (n + kAlign - 1) / kAlign * kAlign; }

// Screen pixels that cover logical pixels at a scale.
int devicePixels(int logical, qreal scale) { return static_cast<int>(std::ceil(logical * scale - 1e-9)); }

// Logical pixels that hold screen pixels at a scale.
int logicalPixels(int device, qreal scale) { return static_cast<int>(std::ceil(device / scale - 1e-9)); }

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
    fitScale();
}

int PreviewTile::captionHeight() const { return kCaptionGap + fontMetrics().height() + kCaptionGap; }

QSize PreviewTile::pictureArea(qreal scale) const
{
    const int caption = fontMetrics().horizontalAdvance(m_name) + 2 * kCaptionGap;
    const int width = std::max(logicalPixels(preview::tileWidth(kImageSize), scale), caption);
    return {alignedUp(width), alignedUp(logicalPixels(preview::tileHeight(kImageSize), scale))};
}

void PreviewTile::fitScale()
{
    const QSize area = pictureArea(devicePixelRatioF());
    const QSize size(area.width(), area.height() + alignedUp(captionHeight()));
    if (size != this->size() || minimumSize() != size || maximumSize() != size)
        setFixedSize(size);
}

bool PreviewTile::event(QEvent* event)
{
    // The window went to a screen of another scale, or its screen's scale
    // changed: the pictures keep their screen pixels, so the tile changes
    // its size.
    if (event->type() == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        || event->type() == QEvent::DevicePixelRatioChange
#endif
    )
        fitScale();
    return QWidget::event(event);
}

void PreviewTile::setImage(const Surface& image)
{
    const std::span<const Colour> now = image.pixels();
    const std::span<const Colour> shown = m_image.pixels();
    if (image.width() == m_image.width() && std::equal(now.begin(), now.end(), shown.begin(), shown.end()))
        return;
    m_image = image;
    m_pictureStale = true;
    update(QRect(QPoint(0, 0), pictureArea(devicePixelRatioF())));
}

QImage PreviewTile::pictureAt(qreal scale) const
{
    const QSize area = pictureArea(scale);
    const int width = devicePixels(area.width(), scale);
    const int height = devicePixels(area.height(), scale);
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
    const QSize area = pictureArea(scale);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture starts on a screen pixel, so each of its pixels is one of
    // the screen's: where the tile's corner falls between them, at a scale
    // the tiles' places do not suit, the picture moves to the next.
    const QPointF corner = QPointF(mapTo(window(), QPoint(0, 0))) * scale;
    const QPointF onPixel((std::round(corner.x()) - corner.x()) / scale, (std::round(corner.y()) - corner.y()) / scale);
    p.setClipRect(QRect(QPoint(0, 0), area));
    p.drawImage(onPixel, m_picture);
    p.setClipping(false);

    const QRect caption(0, area.height() + kCaptionGap, width(), fontMetrics().height());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter, m_name);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        const int textWidth = fontMetrics().horizontalAdvance(m_name);
        focus.rect = QRect((width() - textWidth) / 2 - 2, caption.top() - 1, textWidth + 4, caption.height() + 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    // A scale the tile was not told of: it takes its size for it next.
    if (size().height() != area.height() + alignedUp(captionHeight()) || size().width() != area.width())
        QMetaObject::invokeMethod(this, &PreviewTile::fitScale, Qt::QueuedConnection);
}

} // namespace tesmora
