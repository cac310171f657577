#include "recovery/journal_writer.h"

#include "disk/folder_sync.h"
#include "recovery/history.h"
#include "recovery/journal_names.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

namespace tesmora::recovery {

namespace {

// How long written steps may wait for their sync: long enough that a quick
// series of strokes shares one, short enough that a power cut loses little.
constexpr auto kSyncDelay = std::chrono::milliseconds(500);

// The journal just made, opened again for reading on a description of its
// own, which shares neither the writer's position nor its lock.
std::shared_ptr<const RecordFile> openForReading(int folderFd, int writerFd, const std::string& name)
{
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto records = std::make_shared<const RecordFile>(fd);
    struct stat written{};
    struct stat read{};
    if (::fstat(writerFd, &written) != 0 || ::fstat(fd, &read) != 0 || written.st_ino != read.st_ino ||
        written.st_dev != read.st_dev)
        return nullptr;
    return records;
}

// The abandoned journal a history was read from, opened and locked, while
// its name in this folder still holds the very file read and no other run
// holds it; -1 otherwise (another run discarded or adopted it since).
int lockInPlace(int folderFd, const RecordFile& adopted)
{
    const std::optional<JournalOrigin>& origin = adopted.origin();
    struct stat folder{};
    if (!origin || ::fstat(folderFd, &folder) != 0 || folder.st_dev != origin->folderDevice ||
        folder.st_ino != origin->folderInode)
        return -1;
    const int fd = ::openat(folderFd, origin->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat read{};
    struct stat now{};
    if (::fstat(adopted.fd(), &read) != 0 || ::fstat(fd, &now) != 0 || read.st_dev != now.st_dev ||
        read.st_ino != now.st_ino || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<JournalWriter> JournalWriter::create(const JournalFolder& folder, int* error)
{
    const auto failWith = [error](int number) {
        if (error)
            *error = number;
        return nullptr;
    };
    const int folderFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (folderFd < 0)
        return failWith(errno);
    int fd = -1;
    std::string name;
    // A clash needs the same second, pid and 64 random bits; retry anyway.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        name = newJournalName();
        fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int number = errno;
        ::close(folderFd);
        return failWith(number);
    }
    // Blocking: another run's scan may hold the lock for the moment it takes
    // to see that this new file has no steps yet.
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int number = errno;
        ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
        ::close(folderFd);
        return failWith(number);
    }
    std::unique_ptr<JournalWriter> writer(new JournalWriter(folderFd, fd, std::move(name)));
    writer->m_records = openForReading(folderFd, fd, writer->m_name);
    if (!writer->writeAll(format::fileHeader())) {
        const int number = errno;
        writer->closeAndRemove();
        return failWith(number);
    }
    try {
        writer->m_syncer = std::thread([w = writer.get()] { w->syncLoop(); });
    } catch (const std::system_error& failure) {
        // Without its syncing thread a journal would wait on the UI thread.
        writer->closeAndRemove();
        return failWith(failure.code().value());
    }
    return writer;
}

JournalWriter::JournalWriter(int folderFd, int fd, std::string name) :
    m_folderFd(folderFd), m_fd(fd), m_name(std::move(name))
{
}

JournalWriter::~JournalWriter() { close(); }

bool JournalWriter::writeAll(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
        m_bytes += static_cast<std::uint64_t>(written);
    }
    return true;
}

void JournalWriter::fail() { m_failed.store(true); }

bool JournalWriter::takeFailureNotice() noexcept { return m_failed.load() && !m_noticeTaken.exchange(true); }

std::optional<RecordPlace> JournalWriter::appendPacked(
    const StepInfo& info, const format::ImagePacker::Packed& packed, format::Replaces replaces)
{
    if (m_fd < 0 || m_failed.load())
        return std::nullopt;
    m_record.clear();
    format::appendRecord(m_record, info, packed.form, packed.bytes, replaces);
    const RecordPlace place{m_bytes, static_cast<std::uint32_t>(m_record.size())};
    if (!writeAll(m_record)) {
        fail();
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    if (!m_pending) {
        m_pending = true;
        m_wake.notify_one();
    }
    return place;
}

void JournalWriter::append(const Step& step) { appendPacked(step.info, m_packer.pack(step.image)); }

void JournalWriter::adopt(const History& history)
{
    history.forEachOldestFirst([this](const Step& step) { append(step); });
}

bool JournalWriter::beginAdoption()
{
    if (m_fd < 0 || m_failed.load() || isFillingName(m_name))
        return false;
    // Renamed while locked, as it stays: no scan finds it unlocked under
    // either name.
    const std::string filling = m_name + std::string(kFillingSuffix);
    if (::renameat2(m_folderFd, m_name.c_str(), m_folderFd, filling.c_str(), RENAME_NOREPLACE) != 0) {
        fail();
        return false;
    }
    m_name = filling;
    // What it held was the image the adopted steps replace.
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
        fail();
        return false;
    }
    m_bytes = 0;
    // Its first step stands on its own, as a journal's first must.
    m_packer.reset();
    if (!writeAll(format::fileHeader())) {
        fail();
        return false;
    }
    return true;
}

void JournalWriter::finishAdoption(const RecordFile* adopted)
{
    // A copy that failed stays unfinished: the adopted journal is still the
    // whole truth, and the copy goes with the window or the next start.
    if (m_fd < 0 || m_failed.load() || !isFillingName(m_name))
        return;
    const std::string own = m_name.substr(0, m_name.size() - kFillingSuffix.size());
    // On the disk before any name counts it, so a power cut right after
    // cannot leave the adopted journal's name on a copy not yet written.
    if (::fdatasync(m_fd) != 0) {
        fail();
        return;
    }
    // Locked for the rename, so no other run discards or adopts it meanwhile.
    const int held = adopted ? lockInPlace(m_folderFd, *adopted) : -1;
    if (held >= 0) {
        const std::string& place = adopted->origin()->name;
        // The one moment the copy starts to count is the moment the adopted
        // journal stops to.
        if (::renameat(m_folderFd, m_name.c_str(), m_folderFd, place.c_str()) == 0)
            m_name = place;
        ::close(held);
    }
    // Its own name back, for a journal is named for its run. Failing that,
    // a copy that took the adopted journal's place is still the one counted,
    // but one still unfinished would never be.
    if (::renameat2(m_folderFd, m_name.c_str(), m_folderFd, own.c_str(), RENAME_NOREPLACE) == 0)
        m_name = own;
    else if (isFillingName(m_name))
        fail();
    ::fsync(m_folderFd);
}

void JournalWriter::syncLoop()
{
    bool folderSynced = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_stopping)
            m_wake.wait_for(lock, kSyncDelay, [this] { return m_stopping; });
        const bool pending = std::exchange(m_pending, false);
        const bool stopping = m_stopping;
        lock.unlock();
        if (pending && !m_failed.load()) {
            if (::fdatasync(m_fd) != 0)
                fail();
            // Once, so the new file's name survives a power cut as well.
            if (!folderSynced)
                folderSynced = syncFolder(m_folderFd);
        }
        lock.lock();
        if (stopping && !m_pending)
            return;
    }
}

void JournalWriter::stopSyncing()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_syncer.joinable())
        m_syncer.join();
}

void JournalWriter::close()
{
    if (m_fd < 0)
        return;
    stopSyncing();
    // Closing drops the lock: from now on other runs may recover this file.
    ::close(m_fd);
    ::close(m_folderFd);
    m_fd = m_folderFd = -1;
}

void JournalWriter::closeAndRemove()
{
    if (m_fd < 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pending = false; // nothing worth syncing in a file about to go
    }
    // Unlinked while still locked, so no scan can catch it unlocked.
    ::unlinkat(m_folderFd, m_name.c_str(), 0);
    close();
}

} // namespace tesmora::recovery
