#pragma once

// The calls on the file system a test binary makes, seen as they happen: the
// binary that links system_calls.cpp stands in for the C library's open,
// write, fsync, rename and the rest (each passes the call on), so a test can
// check the order of a writer's syncs and names, make a call fail, or kill
// the process just before its N-th call. The record lives in memory shared
// with forked children, so a parent reads what a killed child did.

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tesmora::testing {

enum class SystemCall { Open, Write, Fchown, Fchmod, Fsync, Fdatasync, Linkat, Rename, Unlink, Close };

const char* nameOf(SystemCall call);

struct CallRecord {
    SystemCall call = SystemCall::Open;
    // Stamps from one counter shared by every thread, taken as the call
    // begins and as it returns: a call whose begin is after another's end
    // came after it.
    std::size_t begun = 0;
    std::size_t ended = 0;
    int flags = 0; // open's flags
    std::string path; // the path opened, linked from, renamed or removed
    std::string newPath; // the name linked or renamed to
    int fd = -1; // the descriptor the call is on, or the one open gave
    // The file that descriptor stands for, when there is one.
    dev_t device = 0;
    ino_t inode = 0;
    bool folder = false;
    // False for the call the process was killed just before, which was
    // never made.
    bool returned = false;
    int result = 0;
    int error = 0; // errno when the call failed

    bool succeeded() const { return returned && result >= 0; }
    bool isUnnamedOpen() const;
    bool isOn(const struct stat& file) const { return fd >= 0 && inode == file.st_ino && device == file.st_dev; }
};

struct Recording {
    // Raises SIGKILL just before the killBefore-th call recorded (1 for the
    // first); 0 kills none.
    std::size_t killBefore = 0;
    // Makes every open with O_TMPFILE fail with this errno; 0 lets them be.
    int refuseUnnamedWith = 0;
    // Makes every linkat fail with this errno; 0 lets them be.
    int refuseLinkWith = 0;
};

// Forgets what was recorded and records every call from now on, in any
// thread of this process or of a child it forks.
void startRecording(const Recording& recording = {});
// Records no more, keeping what was recorded.
void stopRecording();
std::vector<CallRecord> recordedCalls();

// The calls recorded, one a line, for a failure's message.
std::string describe(const std::vector<CallRecord>& calls);

} // namespace tesmora::testing
