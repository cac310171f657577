/*
 * Setters store what the panel shows and schedule a repaint with update(), so several changes in
 * one handler can be painted together by paintEvent(). That draws the stored state in layers:
 * fill, bevel, caption, focus frame. Focus changes just request a repaint, since paintEvent() asks
 * hasFocus() itself. Mouse and Space input leaves as signals, and no press state is kept here.
 */
#include "app/widgets/panel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace tesmora {

Panel::Panel(QWidget* parent) : QFrame(parent), m_color(palette().color(QPalette::Window)) { }

void Panel::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    // A swatch's description and value say its colour.
    if (m_colorSpoken == ColorSpoken::Yes && QAccessible::isActive()) {
        // Sent after m_color is stored, because spokenColor() reads it.
        QAccessibleEvent description(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
        QAccessibleValueChangeEvent value(this, spokenColor());
        QAccessible::updateAccessibility(&value);
    }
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
    if (hasFocus() || m_childFocusFrame) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Two pixels in clears the one-pixel bevel and leaves a gap: a 40 x 20 panel gets a 36 x
        // 16 frame.
        option.rect = rect().adjusted(2, 2, -2, -2);
        option.backgroundColor = m_color;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void Panel::setChildFocusFrame(bool shown)
{
    if (shown == m_childFocusFrame)
        return;
    m_childFocusFrame = shown;
    update();
}

void Panel::keyPressEvent(QKeyEvent* event)
{
    // A held Space signals once; its repeats go to the base class like other keys.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit spacePressed(event->modifiers());
        return;
    }
    QFrame::keyPressEvent(event);
}

void Panel::focusInEvent(QFocusEvent* event)
{
    update();
    QFrame::focusInEvent(event);
}

void Panel::focusOutEvent(QFocusEvent* event)
{
    update();
    QFrame::focusOutEvent(event);
}

void Panel::mousePressEvent(QMouseEvent* event) { emit pressed(event); }

void Panel::mouseReleaseEvent(QMouseEvent* event)
{
    // The release arrives even when the pointer has left the panel, so this test drops a press
    // dragged off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    emit released(event);
}

} // namespace tesmora
