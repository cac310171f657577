// The definitions below replace the C library's own in the binary that links
// this file; the checked forms the C library's headers put inline in their
// place would clash with them.
#undef _FORTIFY_SOURCE

#include "tests/support/system_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::testing {

namespace {

// Calls past this number are still passed on to the C library, but they get no slot and so leave
// no record.
constexpr std::size_t kMaxCalls = 4096;
// The terminating zero counts, so a path is kept up to 511 characters.
constexpr std::size_t kMaxPath = 512;

// A record as it is kept in the shared memory: fixed size, no allocation,
// so a call in any thread, or in a child about to be killed, can fill it in.
struct Slot {
    SystemCall call;
    std::size_t begun;
    std::size_t ended;
    int flags;
    char path[kMaxPath];
    char newPath[kMaxPath];
    int fd;
    dev_t device;
    ino_t inode;
    bool folder;
    bool returned;
    int result;
    int error;
};

// One instance lives in the shared mapping, so a forked child and its parent use the same
// counters, options and slots. The counters are atomic because threads and processes advance them
// at the same time.
struct Shared {
    std::atomic<bool> recording;
    std::atomic<std::size_t> calls;
    std::atomic<std::size_t> clock;
    Recording options;
    Slot slots[kMaxCalls];
};

// The mapping is made on first use and never unmapped. A child shares it only if it existed before
// the fork, which startRecording ensures by calling this.
Shared& shared()
{
    static Shared* const memory = [] {
        void* map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            std::abort();
        // A new record starts with recording off, so calls made before startRecording pass through
        // unrecorded.
        return new (map) Shared{};
    }();
    return *memory;
}

// Finds the definition that comes after this binary's own in the search order. Calling the
// function by its plain name would come straight back to the replacement below.
template <typename Function> Function real(const char* name)
{
    void* next = ::dlsym(RTLD_NEXT, name);
    if (!next)
        std::abort();
    return reinterpret_cast<Function>(next);
}

// A null path becomes an empty string, and one that is too long is cut but still terminated.
void copyPath(char (&to)[kMaxPath], const char* from) { std::snprintf(to, sizeof to, "%s", from ? from : ""); }

// Describes the file fd stands for.
void describeFile(Slot& slot, int fd)
{
    slot.fd = fd;
    struct stat st{};
    // When fstat fails, the descriptor number is kept and the device and inode stay zero.
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        slot.device = st.st_dev;
        slot.inode = st.st_ino;
        slot.folder = S_ISDIR(st.st_mode);
    }
}

// One call while it is recorded: the slot it fills, or none when nothing is
// recorded.
class Call {
public:
    // Takes a slot, fills it in and stamps it before the real call is made, so that a process
    // killed at the end of this constructor leaves a complete entry with returned still false.
    Call(SystemCall call, int fd = -1, const char* path = nullptr, const char* newPath = nullptr, int flags = 0)
    {
        Shared& s = shared();
        if (!s.recording.load())
            return;
        // The atomic increment gives each call its own index, whichever thread or process it comes
        // from. Index 4095 gets the last slot; a call with index 4096 gets none, and is then
        // neither refused nor killed.
        const std::size_t index = s.calls.fetch_add(1);
        if (index >= kMaxCalls)
            return;
        // The slot is cleared before it is filled, since startRecording resets only the counters
        // and an earlier recording may have left its values here.
        m_slot = &s.slots[index];
        *m_slot = Slot{};
        m_slot->call = call;
        m_slot->flags = flags;
        m_slot->fd = -1;
        copyPath(m_slot->path, path);
        copyPath(m_slot->newPath, newPath);
        // The file is described before the call, while a descriptor still
        // stands for it.
        if (fd >= 0)
            describeFile(*m_slot, fd);
        m_slot->begun = s.clock.fetch_add(1);
        // The index counts from 0 and killBefore from 1: a killBefore of 3 stops the process at
        // index 2, the third call. A killBefore of 0 matches no index.
        if (index + 1 == s.options.killBefore)
            std::raise(SIGKILL);
    }

    bool recorded() const { return m_slot != nullptr; }

    // A failure the test asked for: the call is not made.
    bool refuse(int error)
    {
        // Without a slot nothing is refused, so failures are forced only while recording. The
        // caller still passes -1 to done, which records the errno set here.
        if (!m_slot || error == 0)
            return false;
        errno = error;
        return true;
    }

    // Completes the slot and hands the result back. With opened set, a successful result is itself
    // the new descriptor, which can be described only now.
    int done(int result, bool opened = false)
    {
        // Saved first and put back at the end, because the fstat in describeFile may change errno
        // and the program must see what the real call left.
        const int error = errno;
        if (m_slot) {
            if (opened && result >= 0)
                describeFile(*m_slot, result);
            m_slot->returned = true;
            m_slot->result = result;
            m_slot->error = result < 0 ? error : 0;
            m_slot->ended = shared().clock.fetch_add(1);
        }
        errno = error;
        return result;
    }

private:
    Slot* m_slot = nullptr;
};

// The mode is read only when the flags say the caller passed one; reading an absent argument is
// undefined. O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared: opening a
// plain folder must not match.
mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// All four replaced open functions end here. A plain open is the same as openat with AT_FDCWD, so
// one real function serves them all.
int openAt(int folderFd, const char* path, int flags, mode_t mode)
{
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    Call call(SystemCall::Open, -1, path, nullptr, flags);
    if ((flags & O_TMPFILE) == O_TMPFILE && call.refuse(shared().options.refuseUnnamedWith))
        return call.done(-1);
    return call.done(next(folderFd, path, flags, mode), true);
}

} // namespace

const char* nameOf(SystemCall call)
{
    switch (call) {
    case SystemCall::Open: return "open";
    case SystemCall::Write: return "write";
    case SystemCall::Fchown: return "fchown";
    case SystemCall::Fchmod: return "fchmod";
    case SystemCall::Fsync: return "fsync";
    case SystemCall::Fdatasync: return "fdatasync";
    case SystemCall::Linkat: return "linkat";
    case SystemCall::Rename: return "rename";
    case SystemCall::Unlink: return "unlink";
    case SystemCall::Close: return "close";
    }
    return "?";
}

bool CallRecord::isUnnamedOpen() const { return call == SystemCall::Open && (flags & O_TMPFILE) == O_TMPFILE; }

void startRecording(const Recording& recording)
{
    Shared& s = shared();
    // Recording stays off while the counters and the options, which are not atomic, are replaced.
    // It is turned on last, so a call that sees it on finds the new options.
    s.recording.store(false);
    s.calls.store(0);
    s.clock.store(0);
    s.options = recording;
    s.recording.store(true);
}

void stopRecording() { shared().recording.store(false); }

std::vector<CallRecord> recordedCalls()
{
    const Shared& s = shared();
    std::vector<CallRecord> calls;
    // The counter also counts calls that got no slot: after 5000 calls it reads 5000, but only
    // 4096 slots can be read.
    const std::size_t count = std::min(s.calls.load(), kMaxCalls);
    for (std::size_t i = 0; i < count; ++i) {
        const Slot& slot = s.slots[i];
        calls.push_back(CallRecord{slot.call, slot.begun, slot.ended, slot.flags, slot.path, slot.newPath, slot.fd,
            slot.device, slot.inode, slot.folder, slot.returned, slot.result, slot.error});
    }
    return calls;
}

// A successful open might read "0-1 open(/a, fd 3 inode 7) = 3". A call the process was killed
// before shows 0 as its end stamp.
std::string describe(const std::vector<CallRecord>& calls)
{
    std::ostringstream out;
    for (const CallRecord& c : calls) {
        out << c.begun << '-' << c.ended << ' ' << nameOf(c.call) << '(';
        if (!c.path.empty())
            out << c.path;
        if (!c.newPath.empty())
            out << " -> " << c.newPath;
        if (c.fd >= 0)
            out << (c.path.empty() ? "" : ", ") << "fd " << c.fd << " inode " << c.inode << (c.folder ? " folder" : "");
        if (!c.returned)
            out << ") killed before it was made";
        else
            out << ") = " << c.result;
        if (c.returned && c.result < 0)
            out << " (" << std::strerror(c.error) << ')';
        out << '\n';
    }
    return out.str();
}

} // namespace tesmora::testing

using tesmora::testing::Call;
using tesmora::testing::SystemCall;

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = tesmora::testing::modeArgument(flags, arguments);
    va_end(arguments);
    return tesmora::testing::openAt(AT_FDCWD, path, flags, mode);
}

int openat(int folderFd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = tesmora::testing::modeArgument(flags, arguments);
    va_end(arguments);
    return tesmora::testing::openAt(folderFd, path, flags, mode);
}

// The forms the checked headers call when no mode is given.
int __open_2(const char* path, int flags) { return tesmora::testing::openAt(AT_FDCWD, path, flags, 0); }
int __openat_2(int folderFd, const char* path, int flags) { return tesmora::testing::openAt(folderFd, path, flags, 0); }

ssize_t write(int fd, const void* bytes, size_t count)
{
    static const auto next = tesmora::testing::real<ssize_t (*)(int, const void*, size_t)>("write");
    Call call(SystemCall::Write, fd);
    const ssize_t written = next(fd, bytes, count);
    // The record holds an int, while the caller gets the full count. Calling done also restores
    // errno after a failed write.
    call.done(written < 0 ? -1 : static_cast<int>(written));
    return written;
}

int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    static const auto next = tesmora::testing::real<int (*)(int, uid_t, gid_t)>("fchown");
    Call call(SystemCall::Fchown, fd);
    return call.done(next(fd, owner, group));
}

int fchmod(int fd, mode_t mode) noexcept
{
    static const auto next = tesmora::testing::real<int (*)(int, mode_t)>("fchmod");
    Call call(SystemCall::Fchmod, fd);
    return call.done(next(fd, mode));
}

int fsync(int fd)
{
    static const auto next = tesmora::testing::real<int (*)(int)>("fsync");
    Call call(SystemCall::Fsync, fd);
    return call.done(next(fd));
}

int fdatasync(int fd)
{
    static const auto next = tesmora::testing::real<int (*)(int)>("fdatasync");
    Call call(SystemCall::Fdatasync, fd);
    return call.done(next(fd));
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    static const auto next = tesmora::testing::real<int (*)(int, const char*, int, const char*, int)>("linkat");
    // Both paths are recorded as given, without the folders they are relative to.
    Call call(SystemCall::Linkat, -1, from, to);
    if (call.refuse(tesmora::testing::shared().options.refuseLinkWith))
        return call.done(-1);
    return call.done(next(fromFolder, from, toFolder, to, flags));
}

int rename(const char* from, const char* to) noexcept
{
    static const auto next = tesmora::testing::real<int (*)(const char*, const char*)>("rename");
    Call call(SystemCall::Rename, -1, from, to);
    return call.done(next(from, to));
}

int unlink(const char* path) noexcept
{
    static const auto next = tesmora::testing::real<int (*)(const char*)>("unlink");
    Call call(SystemCall::Unlink, -1, path);
    return call.done(next(path));
}

int unlinkat(int folderFd, const char* path, int flags) noexcept
{
    static const auto next = tesmora::testing::real<int (*)(int, const char*, int)>("unlinkat");
    // Recorded as Unlink, just like unlink itself; the flags are not kept, so removing a folder
    // looks the same as removing a file.
    Call call(SystemCall::Unlink, -1, path);
    return call.done(next(folderFd, path, flags));
}

int close(int fd)
{
    static const auto next = tesmora::testing::real<int (*)(int)>("close");
    // The number may be given out again once closed, so records are matched to a file by device
    // and inode, as CallRecord::isOn does.
    Call call(SystemCall::Close, fd);
    return call.done(next(fd));
}

} // extern "C"
