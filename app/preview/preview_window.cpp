#include "app/preview/preview_window.h"

#include "app/look/designed_palette.h"
#include "app/look/ui_font.h"
#include "app/palette/placement.h"
#include "core/qt/qt_colour.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace tesmora {

namespace {

// Around the tiles and between them: a multiple of 4, as the tiles' sides
// are, so that every tile's corner falls on a screen pixel at the scales
// desktops offer (1.25, 1.5, 1.75, 2 …).
constexpr int kSpacing = 8;

struct NamedBackdrop {
    QString name;
    preview::Backdrop backdrop;
};

QList<NamedBackdrop> backdrops()
{
    // The light window colour the editor's windows are drawn in, as on a
    // light desktop; the checkerboard in the light squares pictures with
    // transparency are shown on.
    const Colour window = fromQColor(designedPalette().color(QPalette::Window));
    const Colour darkGrey = rgb(64, 64, 64);
    return {
        {QStringLiteral("白"), {clWhite, clWhite}},
        {QStringLiteral("ｳｨﾝﾄﾞｳの色"), {window, window}},
        {QStringLiteral("濃い灰色"), {darkGrey, darkGrey}},
        {QStringLiteral("黒"), {clBlack, clBlack}},
        {QStringLiteral("市松模様"), {clWhite, rgb(204, 204, 204)}},
    };
}

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    // A window of its own takes neither the main window's face nor its
    // palette from it, so it asks for both.
    setFont(uiFont(12));
    setPalette(designedPalette());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    layout->setSpacing(kSpacing);
    for (const NamedBackdrop& b : backdrops()) {
        auto* tile = new PreviewTile(b.backdrop, b.name, this);
        layout->addWidget(tile);
        m_tiles.append(tile);
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PreviewWindow::imageChanged(const Surface& image)
{
    for (PreviewTile* tile : m_tiles)
        tile->setImage(image);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Closed as the history closes; it opens again where it was.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::stayClear()
{
    if (!isVisible())
        return;
    const QRect here = frameGeometry();
    const QList<QRect> others = otherWindowsThan(*this);
    if (std::any_of(others.begin(), others.end(), [&](const QRect& other) { return here.intersects(other); }))
        place();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    // The tiles' size for the scale of the screen the window opens on,
    // which is known only now; placed once it is.
    for (PreviewTile* tile : m_tiles)
        tile->fitScale();
    if (layout())
        layout()->activate();
    // Placed the first time only: after that it is where the user left it.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        place();
    }
    if (!m_tiles.isEmpty() && !focusWidget())
        m_tiles.front()->setFocus();
    QWidget::showEvent(event);
}

void PreviewWindow::place()
{
    const QWidget* main = parentWidget();
    if (!main)
        return;
    const QScreen* screen = main->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QSize size = frameGeometry().size().expandedTo(sizeHint());
    const QList<QRect> others = otherWindowsThan(*this);
    // Beside the main window where that leaves every window clear; else
    // beside each of the others in turn, as the window is wider than the
    // main window and the palette often stands below it already.
    QList<QRect> all = others;
    all.prepend(main->frameGeometry());
    for (qsizetype i = 0; i < all.size(); ++i) {
        QList<QRect> avoid = all;
        const QRect anchor = avoid.takeAt(i);
        const QRect window(placeBeside(anchor, size, avoid, room), size);
        if (std::none_of(all.begin(), all.end(), [&](const QRect& other) { return window.intersects(other); })) {
            move(window.topLeft());
            return;
        }
    }
    move(placeBeside(main->frameGeometry(), size, others, room));
}

} // namespace tesmora
