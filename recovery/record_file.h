#pragma once

#include "recovery/journal_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tesmora::recovery {

// Where one step's record lies in its journal: the whole record, its frame
// and CRC included.
struct RecordPlace {
    std::uint64_t offset = 0;
    std::uint32_t bytes = 0;
    std::uint64_t end() const noexcept { return offset + bytes; }
};

// Where an abandoned journal lies: its name and its folder, told by the
// folder's device and inode. A run that adopts the journal's steps takes its
// place there (JournalWriter::finishAdoption).
struct JournalOrigin {
    std::string name;
    std::uint64_t folderDevice = 0;
    std::uint64_t folderInode = 0;
};

// A journal read back where its records lie: the history's way back to the
// steps it no longer keeps in memory. Reads are positioned (pread), so they
// share no file position with the writer or a scan, and take no lock: this
// run's journal is locked by its writer, a recovered one was read whole
// under its lock before.
class RecordFile {
public:
    // Takes fd, open for reading; origin for an abandoned journal.
    explicit RecordFile(int fd, std::optional<JournalOrigin> origin = std::nullopt) noexcept :
        m_fd(fd), m_origin(std::move(origin))
    {
    }
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Appends the size bytes at offset to out; false when fewer are there.
    bool read(std::uint64_t offset, std::size_t size, std::string& out) const;

    int fd() const noexcept { return m_fd; }
    // Where the abandoned journal read lies; nothing for this run's own.
    const std::optional<JournalOrigin>& origin() const noexcept { return m_origin; }

private:
    int m_fd;
    std::optional<JournalOrigin> m_origin;
};

// The payload of one record given whole, checked as a scan checks it:
// nothing when its frame, CRC or payload does not hold, so a record changed
// or cut short since it was written is not believed.
std::optional<format::Payload> payloadOfRecord(std::string_view record);

} // namespace tesmora::recovery
