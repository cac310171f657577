#pragma once

#include "recovery/history.h"
#include "recovery/journal_folder.h"
#include "recovery/journal_writer.h"
#include "recovery/step.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tesmora::recovery {

// One window's part in recovery: every step of its image, kept for the
// history and, once a journal is started, written to this run's journal as
// it happens. Each step is packed once, for both; the history then reads
// its old steps back from the journal rather than keeping them in memory.
class Recorder {
public:
    // What a step is, apart from the image and the document it belongs to.
    struct What {
        StepKind kind;
        std::optional<Tool> tool = std::nullopt;
        // The step takes the place of the one before it in the history and
        // the journal (a floating piece moved again).
        format::Replaces replaces = format::Replaces::No;
    };
    // The document at the end of a step.
    struct Document {
        const std::string& fileName;
        bool modified;
        std::span<const Colour> pixels; // the whole image, row by row
    };

    explicit Recorder(std::size_t historyBudget = History::kDefaultBudget) :
        m_budget(historyBudget), m_history(historyBudget)
    {
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder(); // keeps the journal, as after a crash

    // From now on every step goes to a new journal in the folder, which must
    // outlive this recorder; the history so far is written first. False when
    // the journal cannot be made; the history still works, in memory.
    bool startJournal(const JournalFolder& folder);
    bool journaling() const noexcept { return m_writer != nullptr; }

    // The step that just completed. New and Open start a new image, and with
    // it a new history.
    void record(What what, const Document& document);
    // As record(), unless the image, its name and its modified mark are all
    // as the last step left them: a stroke that changed nothing, a second
    // Undo.
    bool recordIfChanged(What what, const Document& document);

    // The file as it is on disk right after this run read or wrote it; the
    // steps after carry it, so a recovery can tell whether someone changed
    // the file since.
    void fileReadOrWritten(const std::string& path);

    // Carries on from a recovered journal: its steps since its image was
    // started or opened become this window's history and are written to this
    // run's journal, which the history then reads them back from. That
    // journal holds them alone, and takes the recovered journal's place once
    // they are all written (JournalWriter::beginAdoption); without a journal
    // the recovered one stays, the only place the work is kept.
    void adopt(const History& recovered);

    const History& history() const noexcept { return m_history; }

    // True exactly once after the journal stopped being written.
    bool takeFailureNotice() noexcept;

    // The window closed with nothing left to recover: the journal goes.
    void closeAndRemove();
    // The program is ending without its window closing (a signal): the
    // journal stays when there is unsaved work in it, and is synced.
    void closeForSignal();

private:
    std::optional<FileIdentity> identityFor(const std::string& fileName) const;
    // Packs the step once, writes it to the journal and keeps it.
    void keep(const Step& step, format::Replaces replaces = format::Replaces::No);

    std::size_t m_budget;
    History m_history;
    std::unique_ptr<JournalWriter> m_writer;
    // The file identity belongs to one name: a Save As that failed after the
    // name changed leaves the new name without one.
    std::string m_identityPath;
    std::optional<FileIdentity> m_identity;
};

} // namespace tesmora::recovery
