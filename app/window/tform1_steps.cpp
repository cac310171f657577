// The window's part in keeping every step: what makes a step, the journal,
// the work of a run that died, and the history.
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
        m_stateFolder = folder->path();
        m_recent = palette::loadRecentColours(m_stateFolder);
        if (m_paletteWindow)
            m_paletteWindow->setRecentColours(m_recent.colours());
    }
    if (folder && m_recorder.startJournal(*folder))
        return true;
    m_dialogs.showError(info::appTitle(), kCannotKeep);
    return false;
}

void TForm1::recordStep(recovery::StepKind kind, std::optional<Tool> tool, Record when)
{
    const recovery::Recorder::Document document{
        m_document.file_name(), m_document.modified(), m_document.image().pixels()};
    const recovery::Recorder::What what{kind, tool};
    if (when == Record::IfChanged) {
        if (!m_recorder.recordIfChanged(what, document))
            return;
    } else {
        m_recorder.record(what, document);
    }
    if (m_historyWindow)
        m_historyWindow->historyChanged();
    imageStepped();
    if (m_recorder.takeFailureNotice())
        m_dialogs.showError(info::appTitle(), kCannotKeep);
}

void TForm1::stepCompleted(DocumentStep step)
{
    using recovery::StepKind;
    switch (step) {
    case DocumentStep::New: recordStep(StepKind::New); break;
    case DocumentStep::Open:
        m_recorder.fileReadOrWritten(m_document.file_name());
        recordStep(StepKind::Open);
        break;
    case DocumentStep::Save:
        m_recorder.fileReadOrWritten(m_document.file_name());
        recordStep(StepKind::Save);
        break;
    case DocumentStep::Paste: recordStep(StepKind::Paste); break;
    case DocumentStep::Restore: recordStep(StepKind::Restore); break;
    case DocumentStep::FlipLeftRight: recordStep(StepKind::FlipLeftRight); break;
    case DocumentStep::FlipTopBottom: recordStep(StepKind::FlipTopBottom); break;
    case DocumentStep::RotateRight: recordStep(StepKind::RotateRight); break;
    case DocumentStep::RotateLeft: recordStep(StepKind::RotateLeft); break;
    case DocumentStep::Rotate180: recordStep(StepKind::Rotate180); break;
    case DocumentStep::Shift: recordStep(StepKind::Shift); break;
    case DocumentStep::ReplaceColour: recordStep(StepKind::ReplaceColour); break;
    // The recovered history, adopted next, already ends with this image.
    case DocumentStep::Recovered: break;
    }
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
    m_document.setFileName(sameFile ? last.fileName : std::string());
    // Unsaved work, where Undo starts afresh; its history comes with it.
    m_document.replace(recovered.newestImage(), Checkpoint::After, Modified::Yes, DocumentStep::Recovered);
    m_recorder.adopt(recovered);
    if (m_historyWindow)
        m_historyWindow->historyChanged();
    imageStepped();
}

void TForm1::History1Click()
{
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
    if (m_state.drawing || index >= m_recorder.history().size())
        return;
    // As a paste: Undo goes back to just before it.
    m_document.replace(m_recorder.history().image(index), Checkpoint::Before, Modified::Yes, DocumentStep::Restore);
}

} // namespace tesmora
