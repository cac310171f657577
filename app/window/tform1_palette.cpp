// The colours at hand: the palette window, and the recent colours it shows,
// kept between runs beside the journals.
#include "app/palette/palette_window.h"
#include "app/window/tform1.h"
#include "core/qt/qt_colour.h"
#include "palette/files/recent_colours_file.h"

#include <QAction>
#include <QMenu>

namespace tesmora {

void TForm1::buildPaletteMenu()
{
    Palette1 = E1->addAction(QStringLiteral("ﾊﾟﾚｯﾄ(&P)..."));
    Palette1->setObjectName(QStringLiteral("Palette1"));
    Palette1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(Palette1, &QAction::triggered, this, &TForm1::Palette1Click);
}

void TForm1::Palette1Click()
{
    m_document.putDown();
    if (!m_paletteWindow) {
        m_paletteWindow = new PaletteWindow(m_dialogs, m_colours, this, [this] { return m_document.file_name(); });
        connect(m_paletteWindow, &PaletteWindow::colourChosen, this, &TForm1::paletteColourChosen);
    }
    // Hidden, the window is not kept up to date; it catches up here.
    m_paletteWindow->imageChanged(m_document.image().pixels());
    m_paletteWindow->show();
    m_paletteWindow->raise();
    m_paletteWindow->activateWindow();
    previewStaysClear();
}

void TForm1::paletteColourChosen(Colour colour, ColourFor target)
{
    // As the colour dialog sets them; a stroke under way keeps its colour.
    if (m_document.drawing())
        return;
    switch (target) {
    case ColourFor::Pen: m_colours.setPen(colour); break;
    case ColourFor::Brush: m_colours.setBrush(colour); break;
    }
}

void TForm1::penColourChanged(Colour colour) { pencolor->setColor(toQColor(colour)); }

void TForm1::brushColourChanged(Colour colour) { brushcolor->setColor(toQColor(colour)); }

void TForm1::recentColoursChanged(const palette::RecentColours& recent)
{
    // A list that cannot be kept is no loss worth a word: it is only a
    // convenience, and this run still has it.
    if (!m_stateFolder.empty())
        palette::saveRecentColours(m_stateFolder, recent);
}

void TForm1::imageStepped()
{
    if (m_paletteWindow && m_paletteWindow->isVisible())
        m_paletteWindow->imageChanged(m_document.image().pixels());
    previewFollows();
}

} // namespace tesmora
