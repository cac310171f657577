// The journal and the history over a long session: 10,000 steps of a few
// pixels each, with now and then a paste that changes the whole image. The
// journal must stay within 16 MiB on disk and the history within 16 MiB in
// memory; a step must cost the UI thread little; a start-up scan of 100
// damaged or abandoned journals must stay within a few tens of ms.

#include "recovery/history.h"
#include "recovery/journal_reader.h"
#include "recovery/journal_writer.h"
#include "recovery/recorder.h"
#include "temp_state.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace tesmora;
using namespace tesmora::recovery;
namespace fs = std::filesystem;

constexpr int kSessionSteps = 10'000;
constexpr int kPasteEvery = 150;

// A pasted icon: shapes in a few colours over a gradient, with some noise,
// as real pictures fitted into 32 x 32 are.
Image pastedIcon(std::mt19937& random)
{
    Image image{};
    std::uniform_int_distribution<int> noise(0, 15);
    const auto base = static_cast<std::uint8_t>(random() & 0xFF);
    for (int y = 0; y < kImageSize; ++y) {
        for (int x = 0; x < kImageSize; ++x) {
            const int dx = x - 16;
            const int dy = y - 16;
            Colour c = dx * dx + dy * dy < 120 ? rgb(base, 40, 200) : rgb(static_cast<std::uint8_t>(x * 8), 128, 0);
            if ((x + y) % 7 == 0)
                c ^= static_cast<Colour>(noise(random));
            image[static_cast<std::size_t>(y * kImageSize + x)] = c;
        }
    }
    return image;
}

// A user's session: mostly strokes of 1 to 20 pixels along a short line.
std::vector<Step> session(int count)
{
    std::mt19937 random(7);
    std::vector<Step> steps;
    steps.reserve(static_cast<std::size_t>(count));
    Step step;
    step.info.fileName = "/home/user/icons/toolbar-save.bmp";
    step.info.file = FileIdentity{2049, 393221, 3126, 1'765'000'000'000'000'000};
    step.image.fill(clOlive);
    for (int n = 0; n < count; ++n) {
        step.info.timeMs = 1'765'000'000'000 + n * 700;
        step.info.modified = n > 0;
        if (n % kPasteEvery == kPasteEvery - 1) {
            step.info.kind = StepKind::Paste;
            step.info.tool.reset();
            step.image = pastedIcon(random);
        } else {
            step.info.kind = StepKind::Stroke;
            step.info.tool = static_cast<Tool>(random() % 6);
            const Colour colour = rgb(static_cast<std::uint8_t>(random()), 0, static_cast<std::uint8_t>(random()));
            int x = static_cast<int>(random() % kImageSize);
            int y = static_cast<int>(random() % kImageSize);
            const int length = 1 + static_cast<int>(random() % 20);
            for (int k = 0; k < length; ++k) {
                step.image[static_cast<std::size_t>(y * kImageSize + x)] = colour;
                x = (x + 1) % kImageSize;
                if (k % 3 == 2)
                    y = (y + 1) % kImageSize;
            }
        }
        steps.push_back(step);
    }
    return steps;
}

const std::vector<Step>& theSession()
{
    static const std::vector<Step> steps = session(kSessionSteps);
    return steps;
}

void journalAppend(benchmark::State& state)
{
    const std::vector<Step>& steps = theSession();
    TempState temp{"tesmora-journal-bench"};
    const JournalFolder folder = temp.folder();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<JournalWriter> writer = JournalWriter::create(folder);
        for (const Step& step : steps)
            writer->append(step);
        bytes = writer->bytesWritten();
        state.PauseTiming();
        writer->closeAndRemove();
        state.ResumeTiming();
    }
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / kSessionSteps;
    state.counters["journal_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["time_per_step"] = benchmark::Counter(static_cast<double>(kSessionSteps),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(journalAppend)->Name("journal_append_10000_steps")->Unit(benchmark::kMillisecond);

void historyPush(benchmark::State& state)
{
    const std::vector<Step>& steps = theSession();
    std::size_t model = 0;
    std::size_t heap = 0;
    std::uint64_t merged = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        History history;
        for (const Step& step : steps)
            history.push(step);
        heap = mallinfo2().uordblks - before;
        model = history.memoryBytes();
        merged = history.mergedSteps();
        state.PauseTiming();
        {
            History gone = std::move(history);
        }
        state.ResumeTiming();
    }
    state.counters["history_MiB"] = static_cast<double>(model) / (1 << 20);
    state.counters["heap_MiB"] = static_cast<double>(heap) / (1 << 20);
    state.counters["merged_steps"] = static_cast<double>(merged);
    state.counters["time_per_step"] = benchmark::Counter(static_cast<double>(kSessionSteps),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(historyPush)->Name("history_push_10000_steps")->Unit(benchmark::kMillisecond);

// A whole step as the window takes it: kept in the history and written to
// the journal.
void recorderRecord(benchmark::State& state)
{
    const std::vector<Step>& steps = theSession();
    TempState temp{"tesmora-journal-bench"};
    const JournalFolder folder = temp.folder();
    for (auto _ : state) {
        Recorder recorder;
        recorder.startJournal(folder);
        for (const Step& step : steps) {
            recorder.record({step.info.kind, step.info.tool},
                {step.info.fileName, step.info.modified, std::span<const Colour>(step.image)});
        }
        state.PauseTiming();
        recorder.closeAndRemove();
        state.ResumeTiming();
    }
    state.counters["time_per_step"] = benchmark::Counter(static_cast<double>(kSessionSteps),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(recorderRecord)->Name("recorder_record_10000_steps")->Unit(benchmark::kMillisecond);

// Showing an old step in the history: a whole image and up to 63 changes.
void historyImage(benchmark::State& state)
{
    History history;
    for (const Step& step : theSession())
        history.push(step);
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.image(index));
        index = (index + 37) % history.size();
    }
}
BENCHMARK(historyImage)->Name("history_image_of_any_step")->Unit(benchmark::kMicrosecond);

// 100 journals left behind: most abandoned whole after a few hundred steps,
// some torn by a crash, some with flipped bits, some garbage or of a newer
// format; one long session among them.
void scanAbandoned(benchmark::State& state)
{
    const std::vector<Step>& steps = theSession();
    TempState temp{"tesmora-journal-bench"};
    const JournalFolder folder = temp.folder();
    const fs::path dir = temp.root / "state" / "tesmora";
    for (int j = 0; j < 100; ++j) {
        const int count = j == 0 ? kSessionSteps : 50 + (j * 37) % 400;
        std::string name;
        {
            std::unique_ptr<JournalWriter> writer = JournalWriter::create(folder);
            for (int n = 0; n < count; ++n)
                writer->append(steps[static_cast<std::size_t>(n)]);
            name = writer->fileName();
        }
        const fs::path file = dir / name;
        switch (j % 5) {
        case 1: fs::resize_file(file, fs::file_size(file) - 9); break;
        case 2: {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
            f.put('\x42');
            break;
        }
        case 3:
            if (j % 10 == 3) {
                std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(5000, '\x17');
            }
            break;
        default: break;
        }
    }
    std::size_t listed = 0;
    for (auto _ : state)
        listed = findAbandoned(folder).size();
    state.counters["journals_listed"] = static_cast<double>(listed);
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        total += entry.file_size();
    state.counters["folder_MiB"] = static_cast<double>(total) / (1 << 20);
}
BENCHMARK(scanAbandoned)->Name("scan_100_abandoned_journals")->Unit(benchmark::kMillisecond);

} // namespace
