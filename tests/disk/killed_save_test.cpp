// A save killed at each of its calls on the file system in turn (a child
// process killed just before its first call, then before its second, and so
// on until the save completes) leaves the old file or the new one whole, and
// beside it only what the calls made so far account for. The calls counted
// are those that change a file or a name, or open or close one; a kill
// before a mere look (stat, readlink) leaves what a kill after the call
// before it leaves.

#include "disk/atomic_file.h"
#include "tests/support/system_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace tesmora {
namespace {

using testing::CallRecord;
using testing::Recording;
using testing::SystemCall;

const std::vector<std::uint8_t> kNewBytes{'B', 'M', 'n', 'e', 'w'};
const std::string kNew = "BMnew";
const std::string kOld = "BMold, longer than the new";

// More calls than any save makes: a save that is never done ends the test.
constexpr std::size_t kMaxCalls = 100;

struct TempFolder {
    TempFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "killed-XXXXXX").string();
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + '/' + name; }

    // Each file in the folder by name, with its bytes.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            std::ifstream in(entry.path(), std::ios::binary);
            found[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
        }
        return found;
    }
    std::string path;
};

struct Run {
    bool killed = false;
    bool saved = false;
    std::vector<CallRecord> calls; // the killed call last, never made
    std::map<std::string, std::string> files;
};

// Saves over an old file in a child process killed just before its
// killBefore-th call, and says what the folder then holds.
Run saveKilledBefore(std::size_t killBefore, const Recording& recording)
{
    TempFolder dir;
    const std::string target = dir / "f.bmp";
    std::ofstream(target, std::ios::binary) << kOld;
    const pid_t child = ::fork();
    if (child == 0) {
        Recording killing = recording;
        killing.killBefore = killBefore;
        testing::startRecording(killing);
        const bool saved = writeFileAtomically(target, kNewBytes);
        testing::stopRecording();
        ::_exit(saved ? 0 : 1);
    }
    Run run;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "no child to save in: " << std::strerror(errno);
        return run;
    }
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.calls = testing::recordedCalls();
    run.files = dir.files();
    return run;
}

// What the calls the killed child made account for: the old file, until the
// rename put the new one in its place; beside it, a temporary file once one
// was given a name and until it was renamed, holding the new bytes once
// they were written to it.
std::map<std::string, std::string> expectedFiles(const std::vector<CallRecord>& calls)
{
    std::optional<std::string> temporary;
    bool written = false;
    int temporaryFd = -1;
    for (const CallRecord& c : calls) {
        if (!c.succeeded())
            continue;
        if (c.call == SystemCall::Rename)
            return {{"f.bmp", kNew}};
        if (c.call == SystemCall::Linkat) {
            temporary = c.newPath;
            written = true; // an unnamed file gets its name once it is whole
        } else if (c.call == SystemCall::Open && (c.flags & O_CREAT) != 0) {
            temporary = c.path;
            temporaryFd = c.result;
        } else if (c.call == SystemCall::Write && temporary && c.fd == temporaryFd) {
            written = true;
        } else if (c.call == SystemCall::Unlink && temporary && c.path == *temporary) {
            temporary.reset();
        }
    }
    std::map<std::string, std::string> files{{"f.bmp", kOld}};
    if (temporary)
        files[std::filesystem::path(*temporary).filename().string()] = written ? kNew : "";
    return files;
}

struct Kill {
    std::size_t before; // the call, counted from 1
    std::string call; // its name
    std::string after; // the name of the call made before it
};

// Kills the save before each of its calls in turn, checks each time what
// the folder holds, and gives the kills that left a temporary file.
std::vector<Kill> killAtEveryCall(const Recording& recording)
{
    std::vector<Kill> leftTemporary;
    for (std::size_t n = 1; n <= kMaxCalls; ++n) {
        SCOPED_TRACE("killed before call " + std::to_string(n));
        const Run run = saveKilledBefore(n, recording);
        SCOPED_TRACE(testing::describe(run.calls));
        if (!run.killed) {
            EXPECT_TRUE(run.saved) << "a save not killed completes";
            EXPECT_EQ(run.files, (std::map<std::string, std::string>{{"f.bmp", kNew}}));
            return leftTemporary;
        }
        if (run.calls.size() != n) {
            ADD_FAILURE() << "the child was killed elsewhere than before its call " << n;
            return leftTemporary;
        }
        EXPECT_EQ(run.files, expectedFiles(run.calls));
        if (run.files.size() > 1) {
            leftTemporary.push_back(
                Kill{n, testing::nameOf(run.calls[n - 1].call), n > 1 ? testing::nameOf(run.calls[n - 2].call) : ""});
        }
    }
    ADD_FAILURE() << "the save did not complete in " << kMaxCalls << " calls";
    return leftTemporary;
}

TEST(KilledSave, LeavesTheOldFileOrTheNewOneAndNothingElseButBetweenLinkAndRename)
{
    // The new bytes are written into a file without a name, which a kill
    // leaves nothing of. Only the moment between giving it a temporary name
    // and renaming that over the target, which the file system cannot do in
    // one call, leaves the temporary file, holding the new bytes whole.
    const std::vector<Kill> leftTemporary = killAtEveryCall({});
    ASSERT_EQ(leftTemporary.size(), 1u) << "one moment leaves the temporary file";
    EXPECT_EQ(leftTemporary[0].after, "linkat");
    EXPECT_EQ(leftTemporary[0].call, "rename");
}

TEST(KilledSave, WithoutUnnamedFilesLeavesTheTemporaryFromItsCreationToTheRename)
{
    // Where the file system refuses O_TMPFILE, the bytes go into a named
    // temporary from the start, which every kill from its creation to the
    // rename leaves behind, empty until the bytes are written.
    const std::vector<Kill> leftTemporary = killAtEveryCall({.refuseUnnamedWith = EOPNOTSUPP});
    ASSERT_FALSE(leftTemporary.empty());
    EXPECT_EQ(leftTemporary.front().after, "open");
    EXPECT_EQ(leftTemporary.back().call, "rename");
    for (std::size_t i = 1; i < leftTemporary.size(); ++i)
        EXPECT_EQ(leftTemporary[i].before, leftTemporary[i - 1].before + 1) << "one stretch of calls";
}

} // namespace
} // namespace tesmora
