#include "app/widgets.h"

#include <QAccessible>
#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QVarLengthArray>
#include <QWindow>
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

QRect ImageView::takeSurfaceChanges()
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
    return changed;
}

QRect ImageView::takeSurfaceChanges(std::span<const QRect> areas)
{
    // One box is repainted: a region of many would be painted span by span,
    // which Qt farms out to worker threads at a cost far above the copy.
    QRect changed;
    for (const QRect& area : areas) {
        const QRect r = area & rect();
        convert(r);
        changed |= r;
    }
    return changed;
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

namespace {

// A clear picture of a widget's size at the screen's pixel ratio.
QImage transparentPicture(QSize size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

HintLabel::HintLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) { }

void HintLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    replaceText(text);
    update();
}

void HintLabel::replaceText(const QString& text)
{
    m_text = text;
    if (QAccessible::isActive())
        setAccessibleName(text);
}

QSize HintLabel::sizeHint() const { return sizeFor(m_text); }

QSize HintLabel::steadySizeHint() const
{
    if (m_widestDigit.isNull()) {
        const QFontMetrics metrics = fontMetrics();
        m_widestDigit = QLatin1Char('0');
        for (char d = '1'; d <= '9'; ++d) {
            if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(m_widestDigit))
                m_widestDigit = QLatin1Char(d);
        }
    }
    QString shape = m_text;
    for (QChar& c : shape) {
        if (c.isDigit())
            c = m_widestDigit;
    }
    return sizeFor(shape);
}

QSize HintLabel::sizeFor(const QString& text) const
{
    if (const auto it = m_sizeHints.constFind(text); it != m_sizeHints.constEnd())
        return *it;
    // Pointer positions far outside the view could fill it without end.
    if (m_sizeHints.size() >= 256)
        m_sizeHints.clear();
    // The box QLabel asks for plain text without margins: the text's bounds
    // laid out from the left, centring left out to avoid rounding.
    const QRect bounds = fontMetrics().boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignTop, text);
    const QSize hint = bounds.size() +
        QSize(
            contentsMargins().left() + contentsMargins().right(), contentsMargins().top() + contentsMargins().bottom());
    m_sizeHints.insert(text, hint);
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
        m_widestDigit = QChar();
        m_sizeHints.clear();
        m_texts.clear();
        m_pictures.clear();
        m_beneath.clear();
        break;
    default: break;
    }
    QWidget::changeEvent(event);
}

void HintLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QRect(QPoint(0, 0), size()), pictureOfText());
}

const QImage& HintLabel::pictureOfText()
{
    const qreal ratio = devicePixelRatioF();
    if (const auto it = m_texts.constFind(m_text);
        it != m_texts.constEnd() && it->deviceIndependentSize() == QSizeF(size()) && it->devicePixelRatio() == ratio)
        return *it;
    if (m_texts.size() >= 64)
        m_texts.clear();
    // The text as QLabel draws plain text, on a transparent picture.
    QImage image = transparentPicture(size(), ratio);
    {
        const Qt::LayoutDirection direction = m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignVCenter) |
            (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        QPainter p(&image);
        p.setFont(font());
        p.setLayoutDirection(layoutDirection());
        style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), m_text, foregroundRole());
    }
    return *m_texts.insert(m_text, std::move(image));
}

const QImage& HintLabel::pictureOfBeneath()
{
    const qreal ratio = devicePixelRatioF();
    if (ratio != m_ratio) {
        m_pictures.clear();
        m_beneath.clear();
        m_ratio = ratio;
    }
    // The label widens and narrows with its text, so a picture is kept for
    // each place it has been.
    if (const auto it = m_beneath.constFind(geometry()); it != m_beneath.constEnd())
        return *it;
    if (m_beneath.size() >= 16)
        m_beneath.clear();
    QImage image = transparentPicture(size(), ratio);
    if (QWidget* parent = parentWidget()) {
        // What the window would paint here without the label: the parent
        // with its background, then each sibling under the label, bottom
        // first. A sibling is drawn on a picture of its own, from its
        // origin, as the window draws it; drawn straight here, shifted, it
        // lost the corner of its frame.
        QPainter p(&image);
        parent->render(&p, -pos(), QRegion(), QWidget::DrawWindowBackground);
        for (QObject* child : parent->children()) {
            if (child == this)
                break;
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!sibling || sibling->isWindow() || sibling->isHidden() || !sibling->geometry().intersects(geometry()))
                continue;
            QImage own = transparentPicture(sibling->size(), ratio);
            sibling->render(&own, QPoint(), QRegion(), QWidget::DrawChildren);
            p.drawImage(sibling->pos() - pos(), own);
        }
    }
    return *m_beneath.insert(geometry(), std::move(image));
}

const QImage& HintLabel::picture()
{
    const QImage& beneath = pictureOfBeneath();
    if (const auto it = m_pictures.constFind(m_text); it != m_pictures.constEnd() && it->geometry == geometry())
        return it->image;
    if (m_pictures.size() >= 64)
        m_pictures.clear();
    // The text blended over what lies beneath, as the window blends it when
    // Qt paints the label.
    QImage image = beneath.copy();
    {
        QPainter p(&image);
        p.drawImage(QRect(QPoint(0, 0), size()), pictureOfText());
    }
    // An opaque picture is painted as a plain copy rather than blended.
    if (!window()->testAttribute(Qt::WA_TranslucentBackground))
        image.convertTo(QImage::Format_RGB32);
    return m_pictures.insert(m_text, Picture{geometry(), std::move(image)})->image;
}

void HintLabel::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event);
    QWidget::mouseMoveEvent(event);
}

bool paintStraight(QWidget* window, std::span<const StraightPaint> areas)
{
    QBackingStore* store = window->backingStore();
    QWindow* handle = window->windowHandle();
    if (!store || !handle || !window->isVisible() || !handle->isExposed() || store->size() != window->size())
        return false;
    QRegion region;
    QVarLengthArray<QPoint, 8> origins;
    for (const StraightPaint& a : areas) {
        if (!a.widget->isVisible() || !a.widget->updatesEnabled() || a.widget->window() != window)
            return false;
        origins.append(a.widget->mapTo(window, QPoint(0, 0)));
        region += a.area.translated(origins.back());
    }
    if (region.isEmpty())
        return true;
    store->beginPaint(region);
    {
        QPainter p(store->paintDevice());
        // As each widget's paint event draws its picture, clipped to the area
        // to repaint, so the same device pixels come out on a scaled screen.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (qsizetype i = 0; i < origins.size(); ++i) {
            const StraightPaint& a = areas[static_cast<std::size_t>(i)];
            p.setClipRect(a.area.translated(origins[i]));
            p.drawImage(QRect(origins[i], a.widget->size()), *a.picture);
        }
    }
    store->endPaint();
    store->flush(region, handle);
    return true;
}

} // namespace tesmora
