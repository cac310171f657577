#pragma once

#include "surface/canvas.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <span>
#include <vector>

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
    // The same when the caller knows that nothing outside these boxes
    // changed, so the rest of the surface is not even looked at.
    void surfaceChanged(std::span<const QRect> areas);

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
    void convert(const QRect& area);

    const Surface& m_surface;
    QImage m_shown;
    // The surface pixels as last taken in by the comparing surfaceChanged().
    std::vector<Colour> m_taken;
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

// A label that reports the pointer moving over it. The coordinate labels
// change their text on almost every pointer move, so the size hint and the
// picture of each text shown are kept, instead of laying the text out anew
// twice on every change.
class HintLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;

signals:
    void mouseMoved(QMouseEvent* event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Picture {
        QSize size;
        qreal ratio = 0;
        QImage image;
    };
    const QImage& pictureOfText();

    mutable QHash<QString, QSize> m_sizeHints;
    QHash<QString, Picture> m_pictures;
};

// A frame drawn around other controls. It paints exactly what QFrame
// paints, from a picture kept between repaints: a label that sits on it is
// repainted on every pointer move, and the style would draw the whole frame
// again each time.
class Bevel final : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QSize size;
        qreal ratio = 0;
        int shape = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        qint64 paletteKey = 0;
        QString style;
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look m_look;
    QImage m_picture;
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
