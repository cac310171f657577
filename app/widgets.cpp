#include "app/widgets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <qdrawutil.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tesmora {

QColor toQColor(Colour c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
Colour fromQColor(const QColor& c)
{
    return rgb(
        static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()));
}

ImageView::ImageView(const Surface& surface, QWidget* parent) :
    QWidget(parent), m_surface(surface), m_shown(surface.width(), surface.height(), QImage::Format_RGB32)
{
    setFixedSize(surface.width(), surface.height());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    convert(QRect(0, 0, surface.width(), surface.height()));
}

namespace {

// toQRgb over a row, four pixels at a time where the processor allows.
void convertRow(const Colour* src, QRgb* dst, int n)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i green = _mm_set1_epi32(0xFF00);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(c, low), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(c, 16), low);
        const __m128i rgb = _mm_or_si128(_mm_or_si128(red, _mm_and_si128(c, green)), _mm_or_si128(blue, opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), rgb);
    }
#endif
    for (; i < n; ++i)
        dst[i] = toQRgb(src[i]);
}

} // namespace

void ImageView::convert(const QRect& area)
{
    if (area.isEmpty())
        return;
    // bits() once: scanLine() would check for sharing on every row.
    uchar* bits = m_shown.bits();
    const qsizetype stride = m_shown.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(bits + y * stride);
        convertRow(m_surface.row(y) + area.left(), dst + area.left(), area.width());
    }
}

QRect ImageView::surfaceChanged()
{
    // Only the pixels that differ from what was last taken in are converted
    // and repainted: a drag step usually changes a handful. The pixels taken
    // in are kept as they were, so whole rows compare at memory speed.
    const int w = m_surface.width();
    const int h = m_surface.height();
    const auto pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (m_taken.size() != pixels) {
        m_taken.assign(m_surface.pixels().begin(), m_surface.pixels().end());
        const QRect all(0, 0, w, h);
        convert(all);
        update(all);
        return all;
    }
    QRect changed;
    for (int y = 0; y < h; ++y) {
        const Colour* src = m_surface.row(y);
        Colour* taken = m_taken.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        if (std::equal(src, src + w, taken))
            continue;
        int left = 0;
        while (src[left] == taken[left])
            ++left;
        int right = w - 1;
        while (src[right] == taken[right])
            --right;
        std::copy(src + left, src + right + 1, taken + left);
        const QRect row(left, y, right - left + 1, 1);
        convert(row);
        changed |= row;
    }
    if (!changed.isEmpty())
        update(changed);
    return changed;
}

void ImageView::surfaceChanged(std::span<const QRect> areas)
{
    QRect changed;
    for (const QRect& area : areas) {
        const QRect r = area & rect();
        convert(r);
        changed |= r;
    }
    // One box is repainted: a region of many would be painted span by span,
    // which Qt farms out to worker threads at a cost far above the copy.
    if (!changed.isEmpty())
        update(changed);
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

Panel::Panel(QWidget* parent) : QFrame(parent), m_color(palette().color(QPalette::Window)) { }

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

HintLabel::HintLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize HintLabel::sizeHint() const
{
    const QString t = text();
    if (const auto it = m_sizeHints.constFind(t); it != m_sizeHints.constEnd())
        return *it;
    // Pointer positions far outside the view could fill it without end.
    if (m_sizeHints.size() >= 256)
        m_sizeHints.clear();
    const QSize hint = QLabel::sizeHint();
    m_sizeHints.insert(t, hint);
    return hint;
}

void HintLabel::changeEvent(QEvent* event)
{
    // Anything that can change how the text is laid out or looks.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
        m_sizeHints.clear();
        m_pictures.clear();
        m_beneath = QImage();
        break;
    default: break;
    }
    QLabel::changeEvent(event);
}

void HintLabel::paintEvent(QPaintEvent* event)
{
    // Rich text, pictures and frames are left to the label itself.
    const bool plain = !(textFormat() == Qt::RichText || Qt::mightBeRichText(text()) || !pixmap().isNull() ||
        wordWrap() || frameShape() != QFrame::NoFrame || margin() != 0 || indent() > 0);
    {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), plain ? pictureOfText() : pictureOfBeneath());
    }
    if (!plain)
        QLabel::paintEvent(event);
}

const QImage& HintLabel::pictureOfBeneath()
{
    const qreal ratio = devicePixelRatioF();
    if (!m_beneath.isNull() && m_beneathGeometry == geometry() && m_beneathRatio == ratio)
        return m_beneath;
    // The texts were drawn over the old picture.
    m_pictures.clear();
    m_beneath = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_beneath.setDevicePixelRatio(ratio);
    m_beneath.fill(Qt::transparent);
    m_beneathGeometry = geometry();
    m_beneathRatio = ratio;
    QWidget* parent = parentWidget();
    if (!parent)
        return m_beneath;
    // What the window would paint here without the label: the parent with
    // its background, then each sibling under the label, bottom first.
    // Each renders the part under the label, its top left at targetOffset.
    QPainter p(&m_beneath);
    parent->render(&p, QPoint(0, 0), QRegion(geometry()), QWidget::DrawWindowBackground);
    for (QObject* child : parent->children()) {
        if (child == this)
            break;
        auto* sibling = qobject_cast<QWidget*>(child);
        if (!sibling || sibling->isWindow() || sibling->isHidden())
            continue;
        const QRect under = geometry() & sibling->geometry();
        if (under.isEmpty())
            continue;
        sibling->render(&p, under.topLeft() - pos(), QRegion(under.translated(-sibling->pos())), QWidget::DrawChildren);
    }
    return m_beneath;
}

const QImage& HintLabel::pictureOfText()
{
    const QImage& beneath = pictureOfBeneath();
    const QString t = text();
    if (const auto it = m_pictures.constFind(t); it != m_pictures.constEnd())
        return *it;
    if (m_pictures.size() >= 64)
        m_pictures.clear();
    // The text as QLabel draws plain text, over what lies beneath.
    QImage image = beneath.copy();
    {
        QPainter p(&image);
        p.setFont(font());
        p.setLayoutDirection(layoutDirection());
        style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
            isEnabled(), t, foregroundRole());
    }
    // An opaque picture is painted as a plain copy rather than blended.
    if (!window()->testAttribute(Qt::WA_TranslucentBackground))
        image.convertTo(QImage::Format_RGB32);
    return *m_pictures.insert(t, std::move(image));
}

void HintLabel::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event);
    QLabel::mouseMoveEvent(event);
}

} // namespace tesmora
