#include "app/widgets/coordinate_label.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace tesmora {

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

CoordinateLabel::CoordinateLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) { }

void CoordinateLabel::setTextAndUpdate(const QString& text)
{
    if (text == m_text)
        return;
    setTextWithoutUpdate(text);
    update();
}

void CoordinateLabel::setTextWithoutUpdate(const QString& text)
{
    m_text = text;
    // Readers ask for the text itself; they are only told that it changed.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QSize CoordinateLabel::sizeHint() const { return sizeFor(m_text); }

QSize CoordinateLabel::steadySizeHint() const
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

QSize CoordinateLabel::sizeFor(const QString& text) const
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

void CoordinateLabel::changeEvent(QEvent* event)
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

void CoordinateLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QRect(QPoint(0, 0), size()), pictureOfText());
}

const QImage& CoordinateLabel::pictureOfText()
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

const QImage& CoordinateLabel::pictureOfBeneath()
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

const QImage& CoordinateLabel::picture()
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

void CoordinateLabel::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event);
    QWidget::mouseMoveEvent(event);
}

} // namespace tesmora
