#include "app/widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <qdrawutil.h>

namespace tesmora {

QColor toQColor(Colour c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
Colour fromQColor(const QColor& c)
{
    return rgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue()));
}

ImageView::ImageView(const Surface& surface, QWidget* parent)
    : QWidget(parent), m_surface(surface),
      m_shown(surface.width(), surface.height(), QImage::Format_RGB32)
{
    setFixedSize(surface.width(), surface.height());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    m_shown.fill(Qt::white);
    surfaceChanged();
}

QRect ImageView::surfaceChanged()
{
    // Only the pixels that differ from what is on screen are converted and
    // repainted: a drag step usually changes a handful.
    const int w = m_surface.width();
    const int h = m_surface.height();
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const Colour* src = m_surface.row(y);
        auto* dst = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb shown = toQRgb(src[x]);
            if (dst[x] != shown) {
                dst[x] = shown;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    if (right < 0)
        return {};
    const QRect changed(QPoint(left, top), QPoint(right, bottom));
    update(changed);
    return changed;
}

void ImageView::surfaceChanged(const QRegion& area)
{
    const QRegion changed = area & rect();
    for (const QRect& r : changed) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const Colour* src = m_surface.row(y);
            auto* dst = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                dst[x] = toQRgb(src[x]);
        }
    }
    // One box is repainted: a region of many would be painted span by span,
    // which Qt farms out to worker threads at a cost far above the copy.
    if (!changed.isEmpty())
        update(changed.boundingRect());
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Nearest neighbour at any screen scale, so pixels and grid stay crisp.
    // The whole image is drawn from its origin, clipped to what needs
    // repainting, so a partial repaint on a scaled screen lands on exactly
    // the device pixels a full one would.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(QPoint(0, 0), size()), m_shown);
}

void ImageView::mousePressEvent(QMouseEvent* event) { emit mousePressed(event); }
void ImageView::mouseMoveEvent(QMouseEvent* event) { emit mouseMoved(event); }
void ImageView::mouseReleaseEvent(QMouseEvent* event) { emit mouseReleased(event); }

Panel::Panel(QWidget* parent) : QFrame(parent), m_color(palette().color(QPalette::Window)) {}

void Panel::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Panel::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void Panel::setCaptionColor(const QColor& color)
{
    m_captionColor = color;
    update();
}

void Panel::setBevelLowered(bool lowered)
{
    if (lowered == m_lowered)
        return;
    m_lowered = lowered;
    update();
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    qDrawShadePanel(&p, rect(), palette(), m_lowered, 1);
    if (!m_caption.isEmpty()) {
        p.setPen(m_captionColor);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, m_caption);
    }
}

void Panel::mousePressEvent(QMouseEvent* event) { emit pressed(event); }

void Panel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    emit released(event);
}

void HintLabel::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event);
    QLabel::mouseMoveEvent(event);
}

} // namespace tesmora
