// The atomic writer's syncs, seen in the calls it makes: a power cut must
// find the old file or the new one whole, so the new bytes are on disk
// before any name is given to them, and the folder is synced once the
// target's name is the new file's.

#include "disk/atomic_file.h"
#include "tests/support/system_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace tesmora {
namespace {

using testing::CallRecord;
using testing::Recording;
using testing::SystemCall;

const std::vector<std::uint8_t> kNew{'B', 'M', 'n', 'e', 'w'};

struct TempFolder {
    TempFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "durable-XXXXXX").string();
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + '/' + name; }
    std::string path;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using Calls = std::vector<CallRecord>;

// The first call after `after` (or from the start) that matches.
std::optional<CallRecord> firstCall(
    const Calls& calls, const std::function<bool(const CallRecord&)>& matches, const CallRecord* after = nullptr)
{
    const auto found = std::find_if(calls.begin(), calls.end(),
        [&](const CallRecord& c) { return (!after || c.begun > after->ended) && matches(c); });
    if (found == calls.end())
        return std::nullopt;
    return *found;
}

bool isSync(const CallRecord& c) { return c.call == SystemCall::Fsync || c.call == SystemCall::Fdatasync; }

struct Case {
    const char* name;
    bool replacing;
    Recording recording;
};

void expectSyncedInOrder(const Case& c)
{
    TempFolder dir;
    const std::string target = dir / "f.bmp";
    if (c.replacing)
        std::ofstream(target) << "old";

    testing::startRecording(c.recording);
    const bool saved = writeFileAtomically(target, kNew);
    testing::stopRecording();
    const Calls calls = testing::recordedCalls();
    SCOPED_TRACE(testing::describe(calls));
    ASSERT_TRUE(saved);
    ASSERT_EQ(readFile(target), "BMnew");
    struct stat file{};
    struct stat folder{};
    ASSERT_EQ(::stat(target.c_str(), &file), 0);
    ASSERT_EQ(::stat(dir.path.c_str(), &folder), 0);

    // The last write of the bytes now at the target, and a sync of that file
    // after it.
    const auto lastWrite = std::find_if(calls.rbegin(), calls.rend(),
        [&](const CallRecord& r) { return r.call == SystemCall::Write && r.isOn(file) && r.succeeded(); });
    ASSERT_NE(lastWrite, calls.rend()) << "the bytes are written through a descriptor of the new file";
    const std::optional<CallRecord> fileSync =
        firstCall(calls, [&](const CallRecord& r) { return isSync(r) && r.isOn(file) && r.succeeded(); }, &*lastWrite);
    ASSERT_TRUE(fileSync) << "the new file is synced after its last write";

    // The first name the bytes get: the temporary one linked to the unnamed
    // file, or the target's where they were written under a name from the
    // start.
    const std::optional<CallRecord> rename = firstCall(calls,
        [&](const CallRecord& r) { return r.call == SystemCall::Rename && r.newPath == target && r.succeeded(); });
    ASSERT_TRUE(rename) << "the new file is renamed over the target";
    const std::optional<CallRecord> link =
        firstCall(calls, [&](const CallRecord& r) { return r.call == SystemCall::Linkat && r.succeeded(); });
    const bool unnamed = c.recording.refuseUnnamedWith == 0 && c.recording.refuseLinkWith == 0;
    ASSERT_EQ(link.has_value(), unnamed);
    const CallRecord& named = link ? *link : *rename;
    EXPECT_LT(fileSync->ended, named.begun) << "the bytes are on disk before they get a name";
    if (link) {
        EXPECT_EQ(link->newPath, rename->path) << "the name linked is the one renamed";
    }

    const std::optional<CallRecord> folderSync = firstCall(
        calls, [&](const CallRecord& r) { return isSync(r) && r.folder && r.isOn(folder) && r.succeeded(); }, &*rename);
    EXPECT_TRUE(folderSync) << "the folder is synced after the rename, so the new name survives a power cut";
}

TEST(AtomicFileDurability, TheBytesAreSyncedBeforeTheyGetANameAndTheFolderAfterTheRename)
{
    const Case cases[] = {
        {"a new file, without a name until it is whole", false, {}},
        {"a file replaced, without a name until it is whole", true, {}},
        {"a file system without O_TMPFILE, through a named temporary", true, {.refuseUnnamedWith = EOPNOTSUPP}},
        {"an older kernel, through a named temporary", true, {.refuseUnnamedWith = EISDIR}},
        {"an unnamed file that cannot be linked (no /proc), through a named temporary", true,
            {.refuseLinkWith = ENOENT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSyncedInOrder(c);
    }
}

} // namespace
} // namespace tesmora
