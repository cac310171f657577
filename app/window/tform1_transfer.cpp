// The image through the clipboard, and a picture file dropped on the window,
// which opens as File > 開く opens it.
#include "app/window/tform1.h"
#include "formats/qt/clipboard_picture.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace tesmora {

void TForm1::Copy1Click()
{
    if (m_document.drawing())
        return;
    // Qt's Wayland plugin would send its own encoding of the toolkit's image
    // for every picture type, our PNG included.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const picture::QtImage qtImage = wayland ? picture::QtImage::Withheld : picture::QtImage::Offered;
    m_document.putDown();
    // With a selection, just its pixels, and where they lay.
    if (const std::optional<Document::Piece> piece = m_document.selectedPiece()) {
        QGuiApplication::clipboard()->setMimeData(picture::clipboardData(piece->pixels, qtImage, piece->at).release());
        return;
    }
    QGuiApplication::clipboard()->setMimeData(picture::clipboardData(m_surfaces.Image1, qtImage).release());
}

void TForm1::Paste1Click()
{
    if (m_document.drawing())
        return;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        m_documents.paste(*data);
    // The pasted picture floats: 範囲選択 is chosen, as a click on its button
    // would but without putting it down, so a drag moves it at once.
    if (m_document.floating() && !selects(currentTool()))
        rectsel->setChecked(true);
}

std::optional<std::string> TForm1::droppableFile(const QMimeData* data) const
{
    if (m_document.drawing() || !data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return std::nullopt;
    return QFile::encodeName(urls.first().toLocalFile()).toStdString();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppableFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppableFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const std::optional<std::string> file = droppableFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_documents.openGiven(*file);
}

} // namespace tesmora
