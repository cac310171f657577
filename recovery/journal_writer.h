#pragma once

#include "recovery/journal_folder.h"
#include "recovery/journal_format.h"
#include "recovery/record_file.h"
#include "recovery/step.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tesmora::recovery {

class History;

// This run's journal: one new file in the journal folder, locked for the
// life of the run so another run's scan never takes it for abandoned work.
//
// append() writes on the calling thread, so a step reaches the kernel before
// the next input event and survives the program being killed; it never waits
// for the disk. A thread of its own syncs the file within about a second of
// each write, and once more on close, so the steps survive a power cut too.
class JournalWriter {
public:
    // Null when the file cannot be made; error then holds errno.
    static std::unique_ptr<JournalWriter> create(const JournalFolder& folder, int* error = nullptr);
    ~JournalWriter(); // as close()
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Writes a step whose image is packed already, against the image of the
    // step written before it (History::pack()), and says where its record
    // lies; nothing once the journal failed.
    std::optional<RecordPlace> appendPacked(const StepInfo& info, const format::ImagePacker::Packed& packed,
        format::Replaces replaces = format::Replaces::No);
    // A journal written on its own, without a history: packs each step
    // itself. A journal is written one way or the other, never both.
    void append(const Step& step);
    // Writes every step of the history, oldest first, as this journal's
    // beginning: a recovered journal's work becomes this run's.
    void adopt(const History& history);

    // Taking in the steps of an abandoned journal (Recorder::adopt), in two
    // halves around writing them. beginAdoption() empties this journal and
    // renames it with kFillingSuffix, which no scan counts, so a run killed
    // while the steps are copied leaves the abandoned journal the one
    // offered. False, the journal failed, when that cannot be done.
    bool beginAdoption();
    // Once every step is written, the copy is synced, then one rename puts
    // it in place of the abandoned journal adopted was read from, so at no
    // moment are both of them offered, or neither; a second rename gives it
    // its own name back. When the abandoned journal is no longer there as it
    // was read, or another run holds it, the copy only takes its own name.
    // A copy that failed keeps kFillingSuffix, never counted.
    void finishAdoption(const RecordFile* adopted);

    // This journal read back, for a history whose steps it holds; null when
    // the file could not be opened for reading.
    std::shared_ptr<const RecordFile> records() const noexcept { return m_records; }

    // True once a write or sync has failed (disk full, I/O error, a file
    // size limit). The run goes on without the journal; later steps are not
    // written, since the journal ends at its first torn record anyway.
    bool failed() const noexcept { return m_failed.load(); }
    // True exactly once after the journal failed, so the caller tells the
    // user once that their work is no longer kept.
    bool takeFailureNotice() noexcept;

    // The window closed with nothing left to recover: the file goes.
    void closeAndRemove();
    // Ends the run but keeps the file (a crash path, or tests).
    void close();

    // The name in the journal folder, which an adoption changes.
    const std::string& fileName() const noexcept { return m_name; }
    std::uint64_t bytesWritten() const noexcept { return m_bytes; }

private:
    JournalWriter(int folderFd, int fd, std::string name);
    bool writeAll(const std::string& bytes);
    void fail();
    void syncLoop();
    void stopSyncing();

    int m_folderFd;
    int m_fd;
    std::string m_name;
    std::uint64_t m_bytes = 0;
    std::shared_ptr<const RecordFile> m_records;
    format::ImagePacker m_packer; // for append(const Step&) only
    std::string m_record; // reused so a step allocates nothing once warm

    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_noticeTaken{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stopping = false;
    std::thread m_syncer;
};

} // namespace tesmora::recovery
