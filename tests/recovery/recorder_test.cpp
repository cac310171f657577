// The history as the window keeps it, over its journal: thousands of noisy
// steps stay within a small budget and every one comes back exactly, in this
// run and after a recovery; a journal that stops being written leaves the
// later steps in memory under the budget; a journal damaged under us never
// shows an image that was not one of its steps.

#include "recovery/journal_reader.h"
#include "recovery/recorder.h"
#include "recovery_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <random>

namespace tesmora::recovery {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::openFolder;
using testing::TempFolder;

constexpr std::size_t kBudget = 256 << 10;

// A noisy picture pasted at every step: each step's change packs to some
// 3 KB, so a few dozen fill the budget.
Image noisyImage(int n)
{
    Image image{};
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(n) * 2654435761u;
    for (Colour& pixel : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = state & 0x7F7F7Fu;
    }
    return image;
}

const std::string kFileName = "/home/u/photo.bmp";

void paste(Recorder& recorder, int n)
{
    const Image image = noisyImage(n);
    const StepKind kind = n == 0 ? StepKind::New : StepKind::Paste;
    recorder.record({kind}, {kFileName, n > 0, std::span<const Colour>(image)});
}

// The history holds steps 0 to count - 1, each image exactly, newest first;
// read down the list as the window reads it, then here and there.
void expectEveryStep(const History& history, int count)
{
    ASSERT_EQ(history.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(history.mergedSteps(), 0u);
    for (std::size_t i = 0; i < history.size(); ++i) {
        ASSERT_EQ(history.image(i), noisyImage(count - 1 - static_cast<int>(i))) << "step " << i << " from the newest";
        ASSERT_EQ(history.info(i).kind, i + 1 == history.size() ? StepKind::New : StepKind::Paste);
    }
    std::mt19937 random(5);
    for (int k = 0; k < 100; ++k) {
        const std::size_t i = random() % history.size();
        ASSERT_EQ(history.image(i), noisyImage(count - 1 - static_cast<int>(i))) << "step " << i << " from the newest";
    }
    int n = 0;
    history.forEachOldestFirst([&n](const Step& step) { ASSERT_EQ(step.image, noisyImage(n++)); });
    EXPECT_EQ(n, count);
}

std::string onlyJournal(const JournalFolder& folder)
{
    const std::vector<JournalSummary> found = findAbandoned(folder);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::string() : found.front().name;
}

// The one journal in the folder, live or not.
fs::path journalOfThisRun(const TempFolder& temp)
{
    fs::path found;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp.journals()))
        found = entry.path();
    return found;
}

TEST(RecordedHistory, ThousandsOfNoisyStepsStayWithinTheBudgetAndEveryOneComesBack)
{
    constexpr int kBeforeJournal = 40;
    constexpr int kCount = 2000;
    TempFolder temp;
    const JournalFolder folder = openFolder(temp);
    {
        Recorder recorder(kBudget);
        // The window's first steps come before its journal.
        for (int n = 0; n < kBeforeJournal; ++n)
            paste(recorder, n);
        ASSERT_TRUE(recorder.startJournal(folder));
        for (int n = kBeforeJournal; n < kCount; ++n) {
            paste(recorder, n);
            ASSERT_LE(recorder.history().memoryBytes(), kBudget) << n;
        }
        EXPECT_LT(recorder.history().stepsInMemory(), std::size_t{kCount / 10});
        expectEveryStep(recorder.history(), kCount);
    } // the run dies

    // Brought back at the next start: read from the journal left behind,
    // then carried on in this run's own.
    const std::string left = onlyJournal(folder);
    const std::optional<History> recovered = loadJournal(folder, left, kBudget);
    ASSERT_TRUE(recovered);
    EXPECT_LE(recovered->memoryBytes(), kBudget);
    Recorder recorder(kBudget);
    ASSERT_TRUE(recorder.startJournal(folder));
    recorder.adopt(*recovered);
    ASSERT_TRUE(discardJournal(folder, left));
    EXPECT_LE(recorder.history().memoryBytes(), kBudget);
    expectEveryStep(recorder.history(), kCount);

    // And the journal of this run holds them all again.
    recorder.closeForSignal();
    const std::optional<History> again = loadJournal(folder, onlyJournal(folder), kBudget);
    ASSERT_TRUE(again);
    expectEveryStep(*again, kCount);
}

// The run that restores a journal is killed while it copies the steps: its
// file size limit ends it (SIGXFSZ) at a chosen byte of its journal, from
// the first to past the last. Whenever it dies, the next start finds one
// journal to offer, with the work as it was, and nothing else once the copy
// left unfinished is removed.
TEST(RecordedHistory, ARestoreKilledAtAnyByteOfItsCopyLeavesOneJournalWithTheWork)
{
    constexpr int kCount = 120;
    TempFolder temp;
    const JournalFolder folder = openFolder(temp);
    {
        Recorder recorder(kBudget);
        ASSERT_TRUE(recorder.startJournal(folder));
        for (int n = 0; n < kCount; ++n)
            paste(recorder, n);
    } // the run dies
    const std::string adopted = onlyJournal(folder);
    const std::string bytes = testing::readFile(temp.journals() / adopted);
    const auto filesInFolder = [&temp] {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.journals()))
            files.push_back(entry.path());
        return files;
    };

    constexpr int kKills = 32;
    int killed = 0;
    int finished = 0;
    for (int k = 0; k <= kKills; ++k) {
        // The copy holds the same steps packed the same way, so it is as
        // long as the journal it copies; the last limit lets it finish.
        const rlim_t limit = k == kKills ? RLIM_INFINITY : static_cast<rlim_t>(bytes.size()) * k / (kKills - 1);
        SCOPED_TRACE(limit);
        for (const fs::path& file : filesInFolder())
            fs::remove(file);
        testing::writeFile(temp.journals() / adopted, bytes);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As the window starts: its blank image in its journal, then
            // the abandoned work restored.
            Recorder recorder(kBudget);
            const Image blank{};
            recorder.record({StepKind::New}, {std::string(), false, std::span<const Colour>(blank)});
            std::optional<History> recovered;
            if (!recorder.startJournal(folder) || !(recovered = loadJournal(folder, adopted, kBudget)))
                ::_exit(2);
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit atMost{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &atMost);
            recorder.adopt(*recovered);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
            ++killed;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++finished;
        else
            FAIL() << "the run ended with status " << status;

        // The next start.
        removeUnfinishedCopies(folder);
        ASSERT_EQ(filesInFolder().size(), 1u);
        const std::vector<JournalSummary> found = findAbandoned(folder);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].last.modified);
        EXPECT_EQ(found[0].steps, std::size_t{kCount});
        EXPECT_EQ(found[0].imageSteps, std::size_t{kCount});
        const std::optional<History> offered = loadJournal(folder, found[0].name, kBudget);
        ASSERT_TRUE(offered);
        ASSERT_EQ(offered->size(), std::size_t{kCount});
        EXPECT_EQ(offered->newestImage(), noisyImage(kCount - 1));
        EXPECT_EQ(offered->image(kCount - 1), noisyImage(0));
    }
    EXPECT_GT(killed, kKills / 2);
    EXPECT_GE(finished, 1);
}

// The new journal after a restore holds the restored steps alone: not the
// blank image the window started with, a second New before them.
TEST(RecordedHistory, AfterARestoreTheJournalHoldsTheRestoredStepsAlone)
{
    constexpr int kCount = 20;
    TempFolder temp;
    const JournalFolder folder = openFolder(temp);
    {
        Recorder recorder(kBudget);
        ASSERT_TRUE(recorder.startJournal(folder));
        for (int n = 0; n < kCount; ++n)
            paste(recorder, n);
    }
    const std::optional<History> recovered = loadJournal(folder, onlyJournal(folder), kBudget);
    ASSERT_TRUE(recovered);
    {
        Recorder recorder(kBudget);
        const Image blank{};
        recorder.record({StepKind::New}, {std::string(), false, std::span<const Colour>(blank)});
        ASSERT_TRUE(recorder.startJournal(folder));
        recorder.adopt(*recovered);
        expectEveryStep(recorder.history(), kCount);
    } // and dies too
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].steps, std::size_t{kCount});
    const std::optional<History> again = loadJournal(folder, found[0].name, kBudget);
    ASSERT_TRUE(again);
    expectEveryStep(*again, kCount);
}

// A floating piece moved again and again is one step: each place it is put
// in takes the place of the one before, in this run's history, in the
// journal read back after it dies, and in the count the list prints; the
// image is always the newest place, whole.
TEST(RecordedHistory, AStepThatReplacesTheOneBeforeIsOneStepEverywhere)
{
    TempFolder temp;
    const JournalFolder folder = openFolder(temp);
    {
        Recorder recorder(kBudget);
        ASSERT_TRUE(recorder.startJournal(folder));
        paste(recorder, 0);
        paste(recorder, 1);
        for (int n = 2; n < 7; ++n) {
            const Image image = noisyImage(n);
            const format::Replaces replaces = n == 2 ? format::Replaces::No : format::Replaces::TheStepBefore;
            recorder.record(
                {StepKind::Move, std::nullopt, replaces}, {kFileName, true, std::span<const Colour>(image)});
        }
        paste(recorder, 7);
        const History& history = recorder.history();
        ASSERT_EQ(history.size(), 4u) << "New, a paste, one move, a paste";
        EXPECT_EQ(history.info(1).kind, StepKind::Move);
        EXPECT_EQ(history.image(1), noisyImage(6)) << "the move's last place";
        EXPECT_EQ(history.image(2), noisyImage(1)) << "the step before the move is untouched";
        EXPECT_EQ(history.image(0), noisyImage(7)) << "a step after it builds on its last place";
    } // and dies
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].imageSteps, 4u);
    EXPECT_FALSE(found[0].damaged);
    const std::optional<History> again = loadJournal(folder, found[0].name, kBudget);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 4u);
    const int images[] = {7, 6, 1, 0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(again->image(i), noisyImage(images[i])) << i;
    EXPECT_EQ(again->info(1).kind, StepKind::Move);
}

TEST(RecordedHistory, StepsTheJournalCouldNotTakeStayInMemoryAndTheOldestAreMerged)
{
    constexpr std::size_t kSmallBudget = 64 << 10;
    TempFolder temp;
    const JournalFolder folder = openFolder(temp);
    Recorder recorder(kSmallBudget);
    ASSERT_TRUE(recorder.startJournal(folder));
    int n = 0;
    {
        // The disk fills up after some hundred steps.
        const FileSizeLimit limit(static_cast<rlim_t>(fs::file_size(journalOfThisRun(temp))) + 300'000);
        for (; !recorder.takeFailureNotice(); ++n)
            paste(recorder, n);
    }
    ASSERT_GT(n, 50);
    const int failedAt = n;
    // A few more in memory: nothing is merged yet, and every step, in the
    // journal or not, comes back.
    for (; n < failedAt + 10; ++n)
        paste(recorder, n);
    expectEveryStep(recorder.history(), n);

    // Past the budget the oldest steps go, those in the journal first.
    for (; n < failedAt + 200; ++n) {
        paste(recorder, n);
        ASSERT_LE(recorder.history().memoryBytes(), kSmallBudget) << n;
    }
    const History& history = recorder.history();
    ASSERT_GT(history.mergedSteps(), static_cast<std::uint64_t>(failedAt));
    EXPECT_EQ(history.mergedSteps() + history.size(), static_cast<std::uint64_t>(n));
    for (std::size_t i = 0; i < history.size(); ++i)
        ASSERT_EQ(history.image(i), noisyImage(n - 1 - static_cast<int>(i))) << i;
}

TEST(RecordedHistory, AJournalDamagedUnderUsShowsOnlyImagesOfItsSteps)
{
    constexpr int kCount = 600;
    TempFolder temp;
    const JournalFolder folder = openFolder(temp);
    Recorder recorder(kBudget);
    ASSERT_TRUE(recorder.startJournal(folder));
    for (int n = 0; n < kCount; ++n)
        paste(recorder, n);
    // Another program writes over a stretch of old steps.
    const fs::path file = journalOfThisRun(temp);
    std::string bytes = testing::readFile(file);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 3), 10'000, '\x5a');
    testing::writeFile(file, bytes);

    const History& history = recorder.history();
    int changed = 0;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const int step = kCount - 1 - static_cast<int>(i);
        const Image image = history.image(i);
        if (image == noisyImage(step))
            continue;
        ++changed;
        // The last image before it that could be rebuilt, within its key
        // interval, or none at all.
        bool earlier = image == Image{};
        for (int k = step - 1; k >= std::max(0, step - static_cast<int>(format::kKeyInterval)) && !earlier; --k)
            earlier = image == noisyImage(k);
        EXPECT_TRUE(earlier) << "step " << step;
    }
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, kCount / 4);
}

} // namespace
} // namespace tesmora::recovery
