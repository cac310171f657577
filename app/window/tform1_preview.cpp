// The icon where it will live: the preview window, which follows every step
// of the image and changes nothing.
#include "app/preview/preview_window.h"
#include "app/window/tform1.h"

#include <QAction>
#include <QMenu>

namespace tesmora {

void TForm1::buildPreviewMenu()
{
    Preview1 = E1->addAction(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ(&V)..."));
    Preview1->setObjectName(QStringLiteral("Preview1"));
    Preview1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(Preview1, &QAction::triggered, this, &TForm1::Preview1Click);
}

void TForm1::Preview1Click()
{
    m_document.putDown();
    if (!m_previewWindow)
        m_previewWindow = new PreviewWindow(this);
    // Hidden, the window is not kept up to date; it catches up here.
    m_previewWindow->imageChanged(m_document.image());
    m_previewWindow->show();
    m_previewWindow->raise();
    m_previewWindow->activateWindow();
}

void TForm1::previewFollows()
{
    if (m_previewWindow && m_previewWindow->isVisible())
        m_previewWindow->imageChanged(m_document.image());
}

void TForm1::previewStaysClear()
{
    if (m_previewWindow)
        m_previewWindow->stayClear();
}

} // namespace tesmora
