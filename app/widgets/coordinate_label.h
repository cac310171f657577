#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

namespace tesmora {

// A one-line plain-text label, painted as QLabel paints plain text, that
// reports the pointer moving over it. The coordinate labels change their
// text on almost every pointer move, so it keeps the size hint and a
// picture of each text shown instead of laying the text out anew each time.
// For painting it at once (paintIntoBackingStore) it also keeps each text over what
// lies beneath the label (its parent and the siblings under it), made when
// first asked for; what lies beneath must not change while the label stays
// where it is.
class CoordinateLabel final : public QWidget {
    Q_OBJECT
public:
    explicit CoordinateLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // Shows the text; the label repaints itself later, as any widget does.
    void setTextAndUpdate(const QString& text);
    // Changes the text without scheduling a repaint: the caller paints
    // picture() at once with paintIntoBackingStore(), or calls update().
    void setTextWithoutUpdate(const QString& text);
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

} // namespace tesmora
