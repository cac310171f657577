#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

namespace tesmora {

// A panel with a bevel, a background colour and an optional caption. A click
// is reported when the left button is released over the panel it was pressed
// on, before the release itself is reported.
class Panel final : public QFrame {
    Q_OBJECT
public:
    // Whether assistive technology hears the panel's colour: a colour
    // swatch says it, a panel that is only a frame does not.
    enum class ColorSpoken { No, Yes };

    explicit Panel(QWidget* parent);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    void setCaptionColor(const QColor& color);
    QColor captionColor() const { return m_captionColor; }
    void setColorSpoken(ColorSpoken spoken) { m_colorSpoken = spoken; }
    ColorSpoken colorSpoken() const { return m_colorSpoken; }
    // The colour as a reader says it: "#RRGGBB".
    QString spokenColor() const { return m_color.name(QColor::HexRgb).toUpper(); }
    void setBevelLowered(bool lowered);
    bool bevelLowered() const { return m_lowered; }
    // A focus frame for a child that has the keyboard focus and no room for
    // a frame of its own (the magnified view in its panel).
    void setChildFocusFrame(bool shown);
    bool childFocusFrame() const { return m_childFocusFrame; }

signals:
    void pressed(QMouseEvent* event);
    void released(QMouseEvent* event);
    void clicked();
    // Space on a panel that has the keyboard focus; Shift held or not.
    void spacePressed(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QColor m_color;
    QColor m_captionColor{Qt::black};
    QString m_caption;
    bool m_childFocusFrame = false;
    bool m_lowered = false;
    ColorSpoken m_colorSpoken = ColorSpoken::No;
};

} // namespace tesmora
