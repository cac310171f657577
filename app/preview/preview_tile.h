#pragma once

#include "surface/canvas.h"
#include "surface/preview_tile.h"

#include <QImage>
#include <QWidget>

namespace tesmora {

// The image on one backdrop, as the preview window shows it: at its real
// size, at twice its size and nine times side by side, with the backdrop's
// name under it. The pictures are drawn in the screen's own pixels, one
// image pixel a screen pixel at real size whatever the screen's scale, so
// what the tile shows is exactly what a desktop would; the tile is as large
// as they are at the scale of the screen it is on.
class PreviewTile final : public QWidget {
    Q_OBJECT
public:
    PreviewTile(const preview::Backdrop& backdrop, const QString& name, QWidget* parent);

    // The image as it now is. An image as the tile already shows it costs a
    // comparison and repaints nothing.
    void setImage(const Surface& image);

    const preview::Backdrop& backdrop() const { return m_backdrop; }
    QString name() const { return m_name; }
    // The pictures' part of the tile at a screen scale, in the window's
    // pixels: the whole width of the tile, above the name.
    QSize pictureArea(qreal scale) const;
    // The picture that part shows at a screen scale, one pixel a screen
    // pixel.
    QImage pictureAt(qreal scale) const;
    // Takes the size the tile has at the scale of its screen.
    void fitScale();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int captionHeight() const;

    preview::Backdrop m_backdrop;
    QString m_name;
    Surface m_image;
    QImage m_picture;
    bool m_pictureStale = true;
};

} // namespace tesmora
