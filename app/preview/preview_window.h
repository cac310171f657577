#pragma once

#include "app/preview/preview_tile.h"
#include "surface/canvas.h"

#include <QList>
#include <QWidget>

namespace tesmora {

// The icon where it will live, in a window of its own beside the main
// window: the image on white, on the light window colour of the desktop,
// on dark grey, on black and on a checkerboard, olive letting each show
// through. It only shows the image; it changes nothing.
class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent);

    // The image as it now is: every tile follows it.
    void imageChanged(const Surface& image);
    // Another window of the main window's has just opened: when this one
    // is in its way, it moves to where it is in nobody's.
    void stayClear();

    const QList<PreviewTile*>& tiles() const { return m_tiles; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Beside the main window, clear of it and of its other windows shown.
    void place();

    QList<PreviewTile*> m_tiles;
    bool m_placed = false;
};

} // namespace tesmora
