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
// what the tile shows is exactly what a desktop would.
class PreviewTile final : public QWidget {
    Q_OBJECT
public:
    // The pictures' part of the tile, in the window's pixels: room for them
    // at a scale of 1, and more than enough at any larger scale.
    static constexpr int kPictureWidth = 112;
    static constexpr int kPictureHeight = 224;

    PreviewTile(const preview::Backdrop& backdrop, const QString& name, QWidget* parent);

    // The image as it now is. An image as the tile already shows it costs a
    // comparison and repaints nothing.
    void setImage(const Surface& image);

    const preview::Backdrop& backdrop() const { return m_backdrop; }
    QString name() const { return m_name; }
    // What the tile paints for its pictures at the screen scale it was
    // last painted at, one pixel a screen pixel.
    const QImage& picture() const { return m_picture; }
    // The picture as it would be painted at a screen scale.
    QImage pictureAt(qreal scale) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    preview::Backdrop m_backdrop;
    QString m_name;
    Surface m_image;
    QImage m_picture;
    bool m_pictureStale = true;
};

} // namespace tesmora
