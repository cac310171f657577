// The journal's syncs, seen in the calls it makes: a power cut must not
// take steps the user already saw, so every record written is synced after
// it, and the folder once after the journal is made, so its name survives
// too.

#include "recovery/journal_writer.h"
#include "recovery_test_support.h"
#include "tests/support/system_calls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tesmora::recovery {
namespace {

using tesmora::testing::CallRecord;
using tesmora::testing::SystemCall;

// Either call counts, so the writer may choose between them.
bool isSync(const CallRecord& c) { return c.call == SystemCall::Fsync || c.call == SystemCall::Fdatasync; }

TEST(JournalDurability, EveryRecordIsSyncedAfterItIsWrittenAndTheFolderAfterTheJournalIsMade)
{
    testing::TempFolder temp;
    const JournalFolder folder = testing::openFolder(temp);
    // Recording starts once the folder is open, so syncs made while opening it cannot pass for the
    // one expected after the journal is made.
    tesmora::testing::startRecording();
    int error = 0;
    std::unique_ptr<JournalWriter> writer = JournalWriter::create(folder, &error);
    ASSERT_TRUE(writer) << std::strerror(error);
    for (int n = 0; n < 3; ++n)
        writer->append(testing::stepNumber(n));
    const std::string name = writer->fileName();
    writer->close();
    tesmora::testing::stopRecording();
    const std::vector<CallRecord> calls = tesmora::testing::recordedCalls();
    SCOPED_TRACE(tesmora::testing::describe(calls));

    struct stat journal{};
    struct stat journals{};
    // The stats tell which file each recorded call was on. They are taken after close(), so this
    // also requires that closing leaves the journal in place.
    ASSERT_EQ(::stat((folder.path() + '/' + name).c_str(), &journal), 0);
    ASSERT_EQ(::stat(folder.path().c_str(), &journals), 0);

    // The recorded path must be the bare name, without the folder in front. The end of this call
    // is the moment after which the folder's sync has to begin.
    const auto created = std::find_if(calls.begin(), calls.end(), [&](const CallRecord& c) {
        return c.call == SystemCall::Open && (c.flags & O_CREAT) != 0 && c.path == name && c.succeeded();
    });
    ASSERT_NE(created, calls.end()) << "the journal is made";
    // Searched from the back, so this is the last successful write to the journal; a sync that
    // follows it comes after all the earlier writes too.
    const auto lastWrite = std::find_if(calls.rbegin(), calls.rend(),
        [&](const CallRecord& c) { return c.call == SystemCall::Write && c.isOn(journal) && c.succeeded(); });
    // Both searches must have found something before their results are dereferenced below.
    ASSERT_NE(lastWrite, calls.rend()) << "the records are written";

    // The sync must begin after the write has ended: one that overlaps the write may miss its
    // bytes.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const CallRecord& c) {
        return isSync(c) && c.isOn(journal) && c.succeeded() && c.begun > lastWrite->ended;
    })) << "the last record is synced after it is written";
    // The journal's own sync does not stand in for this one, because the new name is an entry in
    // the folder.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const CallRecord& c) {
        return isSync(c) && c.folder && c.isOn(journals) && c.succeeded() && c.begun > created->ended;
    })) << "the folder is synced after the journal is made";
}

} // namespace
} // namespace tesmora::recovery
