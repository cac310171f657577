// A run's journal from writing to recovery: what one run writes another
// finds, reads back and adopts, and a live run's journal is never taken.

#include "recovery/journal_reader.h"
#include "recovery/journal_writer.h"
#include "recovery_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>

namespace tesmora::recovery {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::openFolder;
using testing::stepNumber;
using testing::TempFolder;

std::unique_ptr<JournalWriter> newWriter(const JournalFolder& folder)
{
    int error = 0;
    std::unique_ptr<JournalWriter> writer = JournalWriter::create(folder, &error);
    EXPECT_TRUE(writer) << std::strerror(error);
    return writer;
}

std::vector<Step> someSteps(int count)
{
    std::vector<Step> steps;
    for (int n = 0; n < count; ++n)
        steps.push_back(stepNumber(n));
    return steps;
}

void expectHistoryHolds(const History& history, const std::vector<Step>& steps)
{
    ASSERT_EQ(history.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(history.step(i), steps[steps.size() - 1 - i]) << "step " << i << " from the newest";
}

// The folder holds one abandoned journal, name, and it holds these steps.
void expectRecovered(const JournalFolder& folder, const std::string& name, const std::vector<Step>& steps)
{
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, name);
    EXPECT_EQ(found[0].steps, steps.size());
    EXPECT_EQ(found[0].last, steps.back().info);
    EXPECT_FALSE(found[0].damaged);
    EXPECT_EQ(lastImage(folder, name), steps.back().image);
    const std::optional<History> history = loadJournal(folder, name);
    ASSERT_TRUE(history);
    expectHistoryHolds(*history, steps);
}

TEST(Journal, StepsComeBackAsTheyWereWritten)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    std::vector<Step> steps = someSteps(150); // past two key images
    // Every kind, names that are not UTF-8, a file never saved.
    using namespace std::string_literals;
    steps[3].info.fileName = "/tmp/\xff\xfe\x80 icon\0.bmp"s;
    steps[4].info.fileName = "/home/u/\xe3\x82\xa2\xe3\x82\xa4\xe3\x82\xb3\xe3\x83\xb3.bmp";
    steps[5].info.file.reset();
    steps[5].info.fileName.clear();
    for (std::uint8_t kind = 0; kind <= kLastStepKind; ++kind) {
        Step& step = steps[10 + kind];
        step.info.kind = static_cast<StepKind>(kind);
        step.info.tool = step.info.kind == StepKind::Stroke ? std::optional(Tool::fillen) : std::nullopt;
    }
    steps.back().info.fileName = std::string(format::kMaxNameBytes, 'n');

    std::unique_ptr<JournalWriter> writer = newWriter(folder);
    for (const Step& step : steps)
        writer->append(step);
    EXPECT_FALSE(writer->failed());
    EXPECT_TRUE(std::regex_match(writer->fileName(), std::regex(R"(run-\d+-\d+-[0-9a-f]{16}\.tsj)")))
        << writer->fileName();
    const fs::path file = temp.journals() / writer->fileName();
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(file), writer->bytesWritten());
    writer->close();
    expectRecovered(folder, writer->fileName(), steps);
}

TEST(Journal, ATooLongNameIsKeptEmpty)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    Step step = stepNumber(0);
    step.info.fileName.assign(format::kMaxNameBytes + 1, 'n');
    std::unique_ptr<JournalWriter> writer = newWriter(folder);
    writer->append(step);
    writer->close();
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].last.fileName, "");
}

TEST(Journal, ANormalCloseLeavesNothingToRecover)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    std::unique_ptr<JournalWriter> writer = newWriter(folder);
    writer->append(stepNumber(0));
    writer->closeAndRemove();
    EXPECT_TRUE(fs::is_empty(temp.journals()));
    writer.reset(); // closing twice is harmless
}

TEST(Journal, ALiveRunsJournalIsNeverTaken)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    std::unique_ptr<JournalWriter> first = newWriter(folder);
    std::unique_ptr<JournalWriter> second = newWriter(folder);
    ASSERT_NE(first->fileName(), second->fileName());
    first->append(stepNumber(0));
    second->append(stepNumber(1));
    second->append(stepNumber(2));

    // Each run scans the folder as the other runs; a pid says nothing, the
    // lock does.
    EXPECT_TRUE(findAbandoned(folder).empty());
    EXPECT_FALSE(discardJournal(folder, first->fileName()));
    EXPECT_FALSE(loadJournal(folder, first->fileName()));
    EXPECT_FALSE(lastImage(folder, second->fileName()));
    EXPECT_TRUE(fs::exists(temp.journals() / first->fileName()));

    first->close();
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, first->fileName());
    EXPECT_EQ(found[0].steps, 1u);
    second->append(stepNumber(3)); // the live one goes on meanwhile
    EXPECT_TRUE(discardJournal(folder, first->fileName()));
    EXPECT_FALSE(fs::exists(temp.journals() / first->fileName()));
    EXPECT_TRUE(findAbandoned(folder).empty());
}

TEST(Journal, AdoptedStepsBecomeThisRunsBeginning)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    const std::vector<Step> steps = someSteps(100);
    {
        std::unique_ptr<JournalWriter> crashed = newWriter(folder);
        for (int n = 0; n < 70; ++n)
            crashed->append(steps[static_cast<std::size_t>(n)]);
    } // the run ends without closing its window

    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    std::optional<History> history = loadJournal(folder, found[0].name);
    ASSERT_TRUE(history);
    std::unique_ptr<JournalWriter> writer = newWriter(folder);
    writer->adopt(*history);
    ASSERT_TRUE(discardJournal(folder, found[0].name));
    for (std::size_t n = 70; n < steps.size(); ++n) {
        writer->append(steps[n]);
        history->push(steps[n]);
    }
    expectHistoryHolds(*history, steps);
    writer->close();
    expectRecovered(folder, writer->fileName(), steps);
}

// A run that adopts a journal fills its own under a name no scan counts,
// and only a whole copy takes the adopted journal's place: a copy cut short
// at any step leaves the adopted journal the one offered, as it was, and
// goes at the next start; one still being filled is another run's, and is
// left alone.
TEST(Journal, ACopyCountsForNothingUntilItIsWholeAndThenTakesTheAdoptedJournalsPlace)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    const std::vector<Step> steps = someSteps(70);
    std::string adopted;
    {
        std::unique_ptr<JournalWriter> crashed = newWriter(folder);
        for (const Step& step : steps)
            crashed->append(step);
        adopted = crashed->fileName();
    } // the run ends without closing its window
    const std::string bytes = testing::readFile(temp.journals() / adopted);

    const auto filesInFolder = [&temp] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.journals()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const std::size_t copied : {std::size_t{0}, std::size_t{1}, std::size_t{35}, steps.size()}) {
        SCOPED_TRACE(copied);
        std::optional<History> history = loadJournal(folder, adopted);
        ASSERT_TRUE(history);
        std::unique_ptr<JournalWriter> copy = newWriter(folder);
        copy->append(stepNumber(0)); // the blank image a window starts with
        const std::string own = copy->fileName();
        ASSERT_TRUE(copy->beginAdoption());
        EXPECT_EQ(copy->fileName(), own + ".filling");
        for (std::size_t n = 0; n < copied; ++n)
            copy->append(steps[n]);

        // Another run starting meanwhile sees the adopted journal alone and
        // leaves the copy in the making be.
        removeUnfinishedCopies(folder);
        std::vector<std::string> both{adopted, own + ".filling"};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(filesInFolder(), both);
        std::vector<JournalSummary> found = findAbandoned(folder);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, adopted);
        EXPECT_TRUE(findUnreadable(folder).empty());

        copy->close(); // killed before the copy was whole
        found = findAbandoned(folder);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, adopted);
        EXPECT_EQ(found[0].steps, steps.size());
        removeUnfinishedCopies(folder);
        EXPECT_EQ(filesInFolder(), std::vector{adopted});
        EXPECT_EQ(testing::readFile(temp.journals() / adopted), bytes);
    }

    // A whole copy: the adopted journal is gone the moment the copy counts,
    // and the copy has its own name and nothing but the adopted steps.
    std::optional<History> history = loadJournal(folder, adopted);
    ASSERT_TRUE(history);
    std::unique_ptr<JournalWriter> copy = newWriter(folder);
    copy->append(stepNumber(0));
    const std::string own = copy->fileName();
    ASSERT_TRUE(copy->beginAdoption());
    copy->adopt(*history);
    copy->finishAdoption(history->records());
    EXPECT_EQ(copy->fileName(), own);
    EXPECT_EQ(filesInFolder(), std::vector{own});
    EXPECT_TRUE(findAbandoned(folder).empty()) << "the copy is live";
    EXPECT_TRUE(discardJournal(folder, adopted)) << "gone already";
    EXPECT_FALSE(discardJournal(folder, own)) << "live";
    copy->close();
    expectRecovered(folder, own, steps);

    // The adopted journal discarded by another run meanwhile: the copy
    // still counts, under its own name.
    history = loadJournal(folder, own);
    ASSERT_TRUE(history);
    copy = newWriter(folder);
    const std::string next = copy->fileName();
    ASSERT_TRUE(copy->beginAdoption());
    copy->adopt(*history);
    ASSERT_TRUE(discardJournal(folder, own));
    copy->finishAdoption(history->records());
    copy->close();
    expectRecovered(folder, next, steps);
}

TEST(Journal, TheMostRecentWorkIsListedFirst)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    for (int last : {5, 40, 12}) {
        std::unique_ptr<JournalWriter> writer = newWriter(folder);
        for (int n = 0; n <= last; ++n)
            writer->append(stepNumber(n));
    }
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].steps, 41u);
    EXPECT_EQ(found[1].steps, 13u);
    EXPECT_EQ(found[2].steps, 6u);
}

TEST(Journal, AFailedWriteIsReportedOnceAndTheRunGoesOn)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    std::unique_ptr<JournalWriter> writer = newWriter(folder);
    const std::vector<Step> steps = someSteps(200);
    std::size_t kept = 0;
    {
        // The disk fills up after a few steps: a file may grow no further.
        const FileSizeLimit limit(writer->bytesWritten() + 6000);
        for (const Step& step : steps) {
            writer->append(step);
            if (!writer->failed())
                ++kept;
        }
    }
    ASSERT_TRUE(writer->failed());
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, steps.size());
    EXPECT_TRUE(writer->takeFailureNotice());
    EXPECT_FALSE(writer->takeFailureNotice());
    const std::uint64_t written = writer->bytesWritten();
    writer->append(steps[0]); // room again, but the journal stays ended
    EXPECT_EQ(writer->bytesWritten(), written);
    EXPECT_FALSE(writer->takeFailureNotice());
    writer->close();

    // What reached the file before the failure is recovered; the torn
    // record after it is not.
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].steps, kept);
    EXPECT_TRUE(found[0].damaged);
    EXPECT_EQ(lastImage(folder, found[0].name), steps[kept - 1].image);
}

TEST(Journal, TheSyncThreadStopsWhateverItIsDoing)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    // Closed at once, mid-wait, with and without steps pending, removed or
    // kept: each must join its thread and leave a whole file or none.
    std::map<std::string, std::size_t> kept; // name, steps
    for (int round = 0; round < 12; ++round) {
        std::unique_ptr<JournalWriter> writer = newWriter(folder);
        const int steps = round % 4;
        for (int n = 0; n < steps; ++n)
            writer->append(stepNumber(n));
        if (round % 3 == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (round % 2 == 0) {
            writer->closeAndRemove();
        } else {
            kept[writer->fileName()] = static_cast<std::size_t>(steps);
            writer.reset();
        }
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(temp.journals()))
        ++files;
    EXPECT_EQ(files, kept.size()) << "every kept journal, and none removed";
    const std::vector<JournalSummary> found = findAbandoned(folder);
    std::map<std::string, std::size_t> left;
    for (const JournalSummary& summary : found) {
        EXPECT_FALSE(summary.damaged) << summary.name;
        left[summary.name] = summary.steps;
    }
    std::erase_if(kept, [](const auto& journal) { return journal.second == 0; }); // nothing to offer
    EXPECT_EQ(left, kept);
}

TEST(Journal, WritesReachTheFileBeforeAppendReturns)
{
    TempFolder temp;
    JournalFolder folder = openFolder(temp);
    std::unique_ptr<JournalWriter> writer = newWriter(folder);
    writer->append(stepNumber(0));
    writer->append(stepNumber(1));
    // No close and no sync yet: what a killed run leaves is in the file.
    const std::string bytes = testing::readFile(temp.journals() / writer->fileName());
    EXPECT_EQ(bytes.size(), writer->bytesWritten());
    EXPECT_TRUE(bytes.starts_with(format::kFileMagic));
}

} // namespace
} // namespace tesmora::recovery
