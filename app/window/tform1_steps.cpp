// The window's part in the steps the document keeps: the journal's folder,
// what follows each step, the work of a run that died, and the history.
#include "app/window/tform1.h"

#include "app/history/history_window.h"
#include "app/palette/palette_window.h"
#include "info/info.h"
#include "palette/files/recent_colours_file.h"
#include "recovery/file_identity.h"

namespace tesmora {

namespace {

// Said once when the journal cannot be written: the user's work is then
// kept only until the program ends.
const QString kCannotKeep = QStringLiteral("復元用の記録を書き込めません.");

} // namespace

bool TForm1::startJournal(const recovery::JournalFolder* folder)
{
    // The recent colours live beside the journals, whether or not a journal
    // can be written there.
    if (folder) {
        // The list read back is not written again: the folder that keeps
        // it is taken only once the list is in place.
        m_stateFolder.clear();
        m_colours.restoreRecent(palette::loadRecentColours(folder->path()));
        m_stateFolder = folder->path();
    }
    if (folder && m_recorder.startJournal(*folder))
        return true;
    m_dialogs.showError(info::appTitle(), kCannotKeep);
    return false;
}

void TForm1::stepCompleted(StepKind) { stepShown(); }

void TForm1::workRecovered() { stepShown(); }

void TForm1::stepShown()
{
    if (m_historyWindow)
        m_historyWindow->historyChanged();
    imageStepped();
    if (m_recorder.takeFailureNotice())
        m_dialogs.showError(info::appTitle(), kCannotKeep);
}

void TForm1::restoreFrom(const recovery::History& recovered)
{
    if (recovered.empty())
        return;
    const recovery::StepInfo last = recovered.info(0);
    // A file changed since (saved by another program, replaced, gone, or
    // rewritten with its old time put back) is not this work's file any
    // more: Save then asks where, instead of writing over someone else's
    // newer file.
    const bool sameFile = last.file && recovery::isSameFile(*last.file, last.fileName);
    m_document.recover(recovered, sameFile ? last.fileName : std::string());
}

void TForm1::History1Click()
{
    m_document.putDown();
    if (!m_historyWindow) {
        m_historyWindow = new HistoryWindow(m_recorder.history(), this);
        connect(m_historyWindow, &HistoryWindow::restoreRequested, this, &TForm1::restoreStep);
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
    // The history opens at the main window's right, where a palette window
    // opened first may be on a small screen.
    if (m_paletteWindow)
        m_paletteWindow->stayClear();
    previewStaysClear();
}

void TForm1::restoreStep(std::size_t index)
{
    if (m_document.drawing() || index >= m_recorder.history().size())
        return;
    // As a paste: Undo goes back to just before it.
    m_document.replace(m_recorder.history().image(index), StepKind::Restore);
}

} // namespace tesmora
