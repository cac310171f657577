// Opening a large BMP in the editor: decode every row and fit it into 32 x 32.

#include "bmp_big_picture.h"
#include "formats/bmp.h"

#include <benchmark/benchmark.h>

namespace {

void openBigBmp(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> file = tesmora::bench::bigPicture24(side, side);
    for (auto _ : state) {
        auto fitted = tesmora::bmp::decodeFitted(file, 32, 32);
        benchmark::DoNotOptimize(fitted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(side) * side, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(openBigBmp)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
