#include "recovery/journal_reader.h"

#include "disk/regular_file.h"
#include "recovery/journal_format.h"
#include "recovery/journal_names.h"
#include "recovery/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tesmora::recovery {

namespace {

bool ours(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

// A regular file of ours in the folder, opened for reading and locked so no
// other run adopts or removes it meanwhile; -1 for anything else, and for a
// file a live run holds.
int openLocked(const JournalFolder& folder, const std::string& path)
{
    // Only a regular file is opened: opening a device or a FIFO may do
    // things of its own.
    struct stat st{};
    const int fd = openRegularFile(folder.fd(), path, Access::Read, st);
    if (fd < 0)
        return -1;
    // A lock we cannot take belongs to a live run: a pid alone says
    // nothing, pids are reused.
    if (!ours(st) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An abandoned journal opened for reading, locked so no other run adopts or
// removes it meanwhile. Reads never trust a length: each record's is bounded
// before anything is read or allocated, and reading stops at the first
// record that is not whole.
class JournalFile {
public:
    static std::optional<JournalFile> open(const JournalFolder& folder, std::string_view name)
    {
        if (!isJournalName(name))
            return std::nullopt;
        JournalFile file(openLocked(folder, std::string(name)));
        if (file.m_fd < 0)
            return std::nullopt;
        return file;
    }

    JournalFile(JournalFile&& other) noexcept :
        m_fd(std::exchange(other.m_fd, -1)), m_buffer(std::move(other.m_buffer)), m_bufferStart(other.m_bufferStart),
        m_at(other.m_at), m_end(other.m_end), m_eof(other.m_eof), m_lastPlace(other.m_lastPlace)
    {
    }
    JournalFile& operator=(JournalFile&&) = delete;
    ~JournalFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int fd() const noexcept { return m_fd; }
    // Lets other runs at the file again, while it stays open here.
    void unlock() noexcept { ::flock(m_fd, LOCK_UN); }
    // Where the record next() returned last lies in the file.
    RecordPlace lastPlace() const noexcept { return m_lastPlace; }

    // Up to n bytes from where reading stands, fewer at the end of the file;
    // valid until the next read.
    std::string_view peek(std::size_t n)
    {
        fill(n);
        return available().substr(0, n);
    }

    format::HeaderCheck header()
    {
        if (!fill(format::kFileHeaderSize))
            return format::HeaderCheck::NotAJournal;
        const format::HeaderCheck check = format::checkFileHeader(available().substr(0, format::kFileHeaderSize));
        m_at += format::kFileHeaderSize;
        return check;
    }

    enum class Next { Record, End, Damaged };
    // The next record's payload, valid until the next call.
    Next next(std::string_view& payload)
    {
        if (!fill(1))
            return Next::End;
        if (!fill(format::kRecordHeaderSize))
            return Next::Damaged;
        const std::optional<std::size_t> length =
            format::payloadLength(available().substr(0, format::kRecordHeaderSize));
        if (!length)
            return Next::Damaged;
        const std::size_t whole = format::kRecordHeaderSize + *length + format::kRecordTrailerSize;
        if (!fill(whole))
            return Next::Damaged;
        const std::optional<std::string_view> checked = format::checkedPayload(available().substr(0, whole));
        if (!checked)
            return Next::Damaged;
        payload = *checked;
        m_lastPlace = {m_bufferStart + m_at, static_cast<std::uint32_t>(whole)};
        m_at += whole;
        return Next::Record;
    }

private:
    explicit JournalFile(int fd) : m_fd(fd), m_buffer(kBufferSize, '\0') { }

    // Large enough for many records per read, and for the largest record.
    static constexpr std::size_t kBufferSize = std::size_t{64} << 10;
    static_assert(kBufferSize >= format::kMaxRecord);

    std::string_view available() const { return std::string_view(m_buffer).substr(m_at, m_end - m_at); }

    // Makes n bytes available from m_at; false at the end of the file.
    bool fill(std::size_t n)
    {
        if (m_end - m_at >= n)
            return true;
        if (m_eof)
            return false;
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
        m_bufferStart += m_at;
        m_end -= m_at;
        m_at = 0;
        while (m_end < n) {
            const ssize_t got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                m_eof = true;
                return false;
            }
            m_end += static_cast<std::size_t>(got);
        }
        return true;
    }

    int m_fd;
    std::string m_buffer;
    std::uint64_t m_bufferStart = 0; // where in the file m_buffer begins
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    RecordPlace m_lastPlace;
};

// Calls onStep(payload) for each whole step, in order, and says whether
// something that is no record follows them. A journal starts with a whole
// image; onStep may stop the walk by returning false.
template <typename OnStep> bool walk(JournalFile& file, OnStep&& onStep)
{
    std::string_view bytes;
    bool first = true;
    for (;;) {
        switch (file.next(bytes)) {
        case JournalFile::Next::End: return false;
        case JournalFile::Next::Damaged: return true;
        case JournalFile::Next::Record: break;
        }
        std::optional<format::Payload> payload = format::parsePayload(bytes);
        if (!payload || (first && payload->form != format::ImageForm::Whole) || !onStep(*payload))
            return true;
        first = false;
    }
}

std::optional<JournalFile> openReadable(const JournalFolder& folder, std::string_view name)
{
    std::optional<JournalFile> file = JournalFile::open(folder, name);
    if (!file || file->header() != format::HeaderCheck::Ok)
        return std::nullopt;
    return file;
}

// Whether a freshly opened journal file is one of ours that holds
// something, yet not one whole step.
bool unreadable(JournalFile& file)
{
    const std::string_view start = file.peek(format::kFileHeaderSize + format::kRecordHeaderSize);
    if (start.size() <= format::kFileHeaderSize || !format::looksLikeJournal(start))
        return false;
    switch (file.header()) {
    case format::HeaderCheck::NotAJournal: return true;
    case format::HeaderCheck::NewerVersion: return false; // a newer program's to read
    case format::HeaderCheck::Ok: break;
    }
    bool whole = false;
    walk(file, [&whole](const format::Payload&) {
        whole = true;
        return false;
    });
    return !whole;
}

// Calls onName with each name in the journal folder.
template <typename OnName> void forEachName(const JournalFolder& folder, OnName&& onName)
{
    const int listFd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir))
        onName(std::string_view(entry->d_name));
    ::closedir(dir);
}

} // namespace

std::vector<JournalSummary> findAbandoned(const JournalFolder& folder)
{
    std::vector<JournalSummary> found;
    forEachName(folder, [&](std::string_view name) {
        std::optional<JournalFile> file = openReadable(folder, name);
        if (!file)
            return;
        JournalSummary summary;
        summary.name = name;
        summary.damaged = walk(*file, [&summary](format::Payload& payload) {
            // A step in place of the one before counts as that one.
            const bool replaces = payload.replaces == format::Replaces::TheStepBefore && summary.imageSteps > 1;
            ++summary.steps;
            if (!replaces)
                summary.imageSteps = startsAnImage(payload.info.kind) ? 1 : summary.imageSteps + 1;
            summary.last = std::move(payload.info);
            return true;
        });
        if (summary.steps > 0)
            found.push_back(std::move(summary));
    });
    std::sort(found.begin(), found.end(), [](const JournalSummary& a, const JournalSummary& b) {
        return a.last.timeMs != b.last.timeMs ? a.last.timeMs > b.last.timeMs : a.name < b.name;
    });
    return found;
}

std::optional<Image> lastImage(const JournalFolder& folder, std::string_view name)
{
    std::optional<JournalFile> file = openReadable(folder, name);
    if (!file)
        return std::nullopt;
    // Only the changes since the last whole image are inflated.
    std::vector<std::pair<format::ImageForm, std::string>> sinceWhole;
    walk(*file, [&sinceWhole](const format::Payload& payload) {
        if (payload.form == format::ImageForm::Whole)
            sinceWhole.clear();
        sinceWhole.emplace_back(payload.form, payload.packedImage);
        return true;
    });
    if (sinceWhole.empty())
        return std::nullopt;
    format::Planes planes{};
    for (const auto& [form, packed] : sinceWhole) {
        // A change that cannot be applied ends the whole steps there.
        format::Planes next = planes;
        if (!format::unpackPlanes(packed, form, next))
            break;
        planes = next;
    }
    return format::imageOfPlanes(planes);
}

std::optional<History> loadJournal(const JournalFolder& folder, std::string_view name, std::size_t budgetBytes)
{
    std::optional<JournalFile> file = openReadable(folder, name);
    if (!file)
        return std::nullopt;
    // The history reads its old steps back from this file, through a
    // descriptor of its own that outlives the walk.
    const int readFd = ::fcntl(file->fd(), F_DUPFD_CLOEXEC, 0);
    if (readFd < 0)
        return std::nullopt;
    // Where it lies, for the run that adopts its steps to take its place.
    std::optional<JournalOrigin> origin;
    if (struct stat st{}; ::fstat(folder.fd(), &st) == 0)
        origin = JournalOrigin{
            std::string(name), static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    History history(budgetBytes, std::make_shared<const RecordFile>(readFd, std::move(origin)));
    Step step;
    walk(*file, [&](format::Payload& payload) {
        // Every change is applied once here, so one that cannot be is found
        // now and ends the steps, as a damaged record would.
        if (!format::unpackImage(payload.packedImage, payload.form, step.image))
            return false;
        step.info = std::move(payload.info);
        if (payload.replaces == format::Replaces::TheStepBefore)
            history.replaceNewest(step, {payload.form, std::string(payload.packedImage)}, file->lastPlace());
        else
            history.push(step, {payload.form, std::string(payload.packedImage)}, file->lastPlace());
        return true;
    });
    // The duplicate shares the lock; the file is ours to adopt or discard
    // now, as any run's.
    file->unlock();
    if (history.empty())
        return std::nullopt;
    return history;
}

bool discardJournal(const JournalFolder& folder, std::string_view name)
{
    if (!isJournalName(name))
        return false;
    const std::string path(name);
    if (struct stat st{}; ::fstatat(folder.fd(), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return true;
    // Opening takes the lock: a live run's journal is never removed.
    std::optional<JournalFile> file = JournalFile::open(folder, name);
    return file && ::unlinkat(folder.fd(), path.c_str(), 0) == 0;
}

void removeUnfinishedCopies(const JournalFolder& folder)
{
    std::vector<std::string> unfinished;
    forEachName(folder, [&unfinished](std::string_view name) {
        if (isFillingName(name))
            unfinished.emplace_back(name);
    });
    for (const std::string& name : unfinished) {
        // Locked, it is a live run's copy in the making; unlocked, its run
        // died before the copy took the adopted journal's place.
        const int fd = openLocked(folder, name);
        if (fd < 0)
            continue;
        ::unlinkat(folder.fd(), name.c_str(), 0);
        ::close(fd);
    }
}

std::vector<std::string> findUnreadable(const JournalFolder& folder)
{
    std::vector<std::string> found;
    forEachName(folder, [&](std::string_view name) {
        if (std::optional<JournalFile> file = JournalFile::open(folder, name); file && unreadable(*file))
            found.emplace_back(name);
    });
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> setAsideUnreadable(const JournalFolder& folder)
{
    std::vector<std::string> setAside;
    for (const std::string& name : findUnreadable(folder)) {
        // Checked again under the lock: another run may have set it aside
        // or removed it since the scan.
        std::optional<JournalFile> file = JournalFile::open(folder, name);
        if (!file || !unreadable(*file))
            continue;
        const std::string aside = name + std::string(kSetAsideSuffix);
        // Never over another file: names are unique to their run, but a
        // file the user made is not ours to replace. Left where it is, it
        // is reported again at the next start.
        const bool renamed = ::renameat2(folder.fd(), name.c_str(), folder.fd(), aside.c_str(), RENAME_NOREPLACE) == 0;
        setAside.push_back(renamed ? aside : name);
    }
    return setAside;
}

} // namespace tesmora::recovery
