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
// twice on every change. It also keeps a picture of what lies beneath it
// (its parent and the siblings under it) and paints that itself, so a new
// text repaints the label alone rather than everything under it too; what
// lies beneath must therefore not change while the label stays where it is.
class HintLabel final : public QLabel {
    Q_OBJECT
public:
    explicit HintLabel(QWidget* parent = nullptr) : HintLabel(QString(), parent) { }
    explicit HintLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

signals:
    void mouseMoved(QMouseEvent* event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QImage& pictureOfText();
    const QImage& pictureOfBeneath();

    mutable QHash<QString, QSize> m_sizeHints;
    QHash<QString, QImage> m_pictures;
    QRect m_beneathGeometry;
    qreal m_beneathRatio = 0;
    QImage m_beneath;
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
