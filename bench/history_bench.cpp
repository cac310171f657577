// The history over a long run of noisy steps: a picture pasted again and
// again, each a little different, so every step's image is a change of some
// 3 KB packed. What the history holds in memory, what the journal costs on
// disk, what a whole step costs the UI thread, and how long an old step takes
// to list (its row's name, time and picture) and to restore, through the
// recorder as the window uses it.

#include "recovery/history.h"
#include "recovery/journal_reader.h"
#include "recovery/recorder.h"
#include "temp_state.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using namespace tesmora;
using namespace tesmora::recovery;
namespace fs = std::filesystem;

constexpr int kNoisySteps = 6'000;
// A screenful of rows in the history window.
constexpr std::size_t kRowsShown = 16;
// Far down the list, yet still kept by a history that merges at its bound.
constexpr std::size_t kOldStep = 5'000;

// A photograph fitted into 32 x 32: a gradient under noise in the low bits
// of every channel, different at every paste.
std::vector<Image> noisyPictures(int count)
{
    std::mt19937 random(11);
    std::vector<Image> pictures(static_cast<std::size_t>(count));
    for (Image& image : pictures) {
        for (std::size_t i = 0; i < image.size(); ++i) {
            const auto x = static_cast<std::uint8_t>(i % kImageSize);
            const auto y = static_cast<std::uint8_t>(i / kImageSize);
            const auto noise = static_cast<std::uint32_t>(random());
            image[i] = rgb(static_cast<std::uint8_t>(x * 4 + (noise & 0x7F)),
                static_cast<std::uint8_t>(y * 4 + ((noise >> 8) & 0x7F)),
                static_cast<std::uint8_t>(64 + ((noise >> 16) & 0x7F)));
        }
    }
    return pictures;
}

const std::vector<Image>& thePictures()
{
    static const std::vector<Image> pictures = noisyPictures(kNoisySteps);
    return pictures;
}

const std::string kFileName = "/home/user/photos/holiday.bmp";

void recordPaste(Recorder& recorder, const Image& image)
{
    recorder.record({StepKind::Paste}, {kFileName, true, std::span<const Colour>(image)});
}

// A recorder with its journal, every noisy step recorded.
struct NoisyRun {
    NoisyRun() : folder(temp.folder())
    {
        recorder.startJournal(folder);
        for (const Image& image : thePictures())
            recordPaste(recorder, image);
    }
    TempState temp{"tesmora-history-bench"};
    JournalFolder folder;
    Recorder recorder;
};

std::uintmax_t journalBytes(const fs::path& root)
{
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(root / "state" / "tesmora"))
        total += entry.file_size();
    return total;
}

// Records every step, the journal written as the window writes it: the
// history's memory, the journal's size and the UI thread's time a step.
void noisyRecord(benchmark::State& state)
{
    const std::vector<Image>& pictures = thePictures();
    std::size_t model = 0;
    std::size_t heap = 0;
    std::uint64_t merged = 0;
    std::uintmax_t disk = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempState temp{"tesmora-history-bench"};
        const JournalFolder folder = temp.folder();
        state.ResumeTiming();
        const std::size_t before = mallinfo2().uordblks;
        {
            Recorder recorder;
            recorder.startJournal(folder);
            for (const Image& image : pictures)
                recordPaste(recorder, image);
            state.PauseTiming();
            heap = mallinfo2().uordblks - before;
            model = recorder.history().memoryBytes();
            merged = recorder.history().mergedSteps();
            disk = journalBytes(temp.root);
            recorder.closeAndRemove();
        }
        state.ResumeTiming();
    }
    state.counters["history_MiB"] = static_cast<double>(model) / (1 << 20);
    state.counters["heap_MiB"] = static_cast<double>(heap) / (1 << 20);
    state.counters["merged_steps"] = static_cast<double>(merged);
    state.counters["disk_bytes_per_step"] = static_cast<double>(disk) / kNoisySteps;
    state.counters["time_per_step"] = benchmark::Counter(
        static_cast<double>(kNoisySteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(noisyRecord)->Name("noisy_record_6000_steps")->Unit(benchmark::kMillisecond);

// A screenful of old rows, as the history window draws them when scrolled
// far down: each row's info and image.
void noisyListOldRows(benchmark::State& state)
{
    NoisyRun run;
    const History& history = run.recorder.history();
    std::size_t first = kOldStep;
    for (auto _ : state) {
        for (std::size_t i = first; i < first + kRowsShown; ++i) {
            benchmark::DoNotOptimize(history.info(i));
            benchmark::DoNotOptimize(history.image(i));
        }
        first = first == kOldStep ? kOldStep - 3 * kRowsShown : kOldStep;
    }
    state.counters["steps_kept"] = static_cast<double>(history.size());
}
BENCHMARK(noisyListOldRows)->Name("noisy_list_16_old_rows")->Unit(benchmark::kMicrosecond);

// Bringing an old step back: its image, then recorded as a new step.
void noisyRestoreOldStep(benchmark::State& state)
{
    NoisyRun run;
    std::size_t index = kOldStep;
    for (auto _ : state) {
        const Image image = run.recorder.history().image(index);
        run.recorder.record({StepKind::Restore}, {kFileName, true, std::span<const Colour>(image)});
        index = index == kOldStep ? kOldStep - 50 : kOldStep;
    }
}
BENCHMARK(noisyRestoreOldStep)->Name("noisy_restore_an_old_step")->Unit(benchmark::kMicrosecond);

// A run that died with every noisy step in its journal, brought back at the
// next start: read and adopted into the new run's history and journal.
void noisyRecover(benchmark::State& state)
{
    TempState temp{"tesmora-history-bench"};
    const JournalFolder folder = temp.folder();
    std::string name;
    {
        Recorder died;
        died.startJournal(folder);
        for (const Image& image : thePictures())
            recordPaste(died, image);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(temp.root / "state" / "tesmora"))
        name = entry.path().filename().string();
    // The copy takes the journal's place: each round puts it back.
    const fs::path journal = temp.root / "state" / "tesmora" / name;
    std::string bytes;
    {
        std::ifstream in(journal, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t kept = 0;
    for (auto _ : state) {
        Recorder recorder;
        recorder.startJournal(folder);
        const std::optional<History> recovered = loadJournal(folder, name);
        if (!recovered)
            std::abort();
        recorder.adopt(*recovered);
        kept = recorder.history().size();
        state.PauseTiming();
        recorder.closeAndRemove();
        std::ofstream(journal, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        state.ResumeTiming();
    }
    state.counters["steps_kept"] = static_cast<double>(kept);
}
BENCHMARK(noisyRecover)->Name("noisy_recover_6000_steps")->Unit(benchmark::kMillisecond);

} // namespace
