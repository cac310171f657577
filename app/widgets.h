#pragma once

#include "surface/canvas.h"

#include <QFrame>
#include <QHash>
#include <QImage>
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

    // Takes in what changed on the surface and returns the box of pixels
    // that need repainting, empty when nothing changed. The caller repaints
    // them: update(), or picture() painted at once with paintStraight().
    QRect takeSurfaceChanges();
    // The same when the caller knows that nothing outside these boxes
    // changed, so the rest of the surface is not even looked at.
    QRect takeSurfaceChanges(std::span<const QRect> areas);
    // What the view paints, stretched over the whole view.
    const QImage& picture() const { return m_shown; }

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

// A one-line plain-text label, painted as QLabel paints plain text, that
// reports the pointer moving over it. The coordinate labels change their
// text on almost every pointer move, so it keeps the size hint and a
// picture of each text shown instead of laying the text out anew each time.
// For painting it at once (paintStraight) it also keeps each text over what
// lies beneath the label (its parent and the siblings under it), made when
// first asked for; what lies beneath must not change while the label stays
// where it is.
class HintLabel final : public QWidget {
    Q_OBJECT
public:
    explicit HintLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // Shows the text; the label repaints itself later, as any widget does.
    void setText(const QString& text);
    // Changes the text without scheduling a repaint: the caller paints
    // picture() at once with paintStraight(), or calls update().
    void replaceText(const QString& text);
    // What the window shows where the label is: the text over what lies
    // beneath it.
    const QImage& picture();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The size hint with every digit of the text as wide as the widest
    // digit, which changes only when a digit or a sign comes or goes.
    QSize steadySizeHint() const;

signals:
    void mouseMoved(QMouseEvent* event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize sizeFor(const QString& text) const;
    const QImage& pictureOfText();
    const QImage& pictureOfBeneath();

    struct Picture {
        QRect geometry;
        QImage image;
    };

    QString m_text;
    mutable QChar m_widestDigit;
    mutable QHash<QString, QSize> m_sizeHints;
    QHash<QString, QImage> m_texts;
    QHash<QString, Picture> m_pictures;
    QHash<QRect, QImage> m_beneath;
    qreal m_ratio = 0;
};

// One area of a widget to paint at once: the widget's picture stretched
// over the whole widget, clipped to the area (in widget coordinates).
struct StraightPaint {
    QWidget* widget = nullptr;
    QRect area;
    const QImage* picture = nullptr;
};

// Paints the areas straight into their window's backing store and shows
// them, exactly as the widgets' own paint events would paint them, without
// the cost of Qt repainting each widget. The pictures must be opaque and
// the widgets not covered by others. Returns false, having painted nothing, when the window
// cannot be painted now (hidden, not exposed, being resized); the caller
// then calls update() instead.
bool paintStraight(QWidget* window, std::span<const StraightPaint> areas);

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
