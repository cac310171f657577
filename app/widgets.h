#pragma once

#include "surface/canvas.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QWidget>

namespace tesmora {

// Shows a surface at one screen pixel per surface pixel, never smoothed, and
// forwards the pointer. While a button is held it keeps the pointer, so moves
// and the release arrive from outside the view too.
class ImageView final : public QWidget {
    Q_OBJECT
public:
    ImageView(const Surface& surface, QWidget* parent);

    // Takes in what changed on the surface and schedules a repaint of just
    // those pixels; returns their box, empty when nothing changed.
    QRect surfaceChanged();
    // The same when the caller knows that nothing outside area changed, so
    // the rest of the surface is not even looked at.
    void surfaceChanged(const QRegion& area);

signals:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const Surface& m_surface;
    QImage m_shown;
};

// A panel with a bevel, a background colour and an optional caption. A click
// is reported when the left button is released over the panel it was pressed
// on, before the release itself is reported.
class Panel final : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    void setCaptionColor(const QColor& color);
    QColor captionColor() const { return m_captionColor; }
    void setBevelLowered(bool lowered);
    bool bevelLowered() const { return m_lowered; }

signals:
    void pressed(QMouseEvent* event);
    void released(QMouseEvent* event);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_color;
    QColor m_captionColor{Qt::black};
    QString m_caption;
    bool m_lowered = false;
};

// A label that reports the pointer moving over it.
class HintLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void mouseMoved(QMouseEvent* event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The pixel the surface colour shows as on screen: red and blue swap
// places and the pixel is opaque. Plain bit operations, so a row of them
// converts quickly.
inline QRgb toQRgb(Colour c)
{
    return 0xFF000000u | (c & 0x0000FF00u) | ((c & 0x000000FFu) << 16) | ((c >> 16) & 0x000000FFu);
}
Colour fromQColor(const QColor& c);
QColor toQColor(Colour c);

} // namespace tesmora
