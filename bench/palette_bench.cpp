// Loading a palette file, at the costliest the limits let through: text
// palettes of 1 MiB, a 1 MiB picture of pseudo-random colours stored bottom
// row first, and a small RLE picture of the largest side, whose rows the
// decoder fills in.

#include "bmp_big_picture.h"
#include "core/byte_order.h"
#include "formats/bmp.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"
#include "palette/palette_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace tesmora;

// A header, then lines of one colour each up to kMaxFileBytes.
std::vector<std::uint8_t> filled(std::string text, const char* lineFormat)
{
    char line[32];
    for (std::uint32_t i = 0;; ++i) {
        const int length = std::snprintf(line, sizeof line, lineFormat, i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF);
        if (text.size() + static_cast<std::size_t>(length) > palette::kMaxFileBytes)
            break;
        text.append(line, static_cast<std::size_t>(length));
    }
    return {text.begin(), text.end()};
}

// An 8-bit RLE BMP of side x side whose data ends at once: every pixel is
// palette entry 0.
std::vector<std::uint8_t> emptyRle(int side)
{
    std::vector<std::uint8_t> file(14 + 40 + 4 + 2, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) { putLe32(file.data() + at, v); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 14 + 40 + 4);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(side));
    put32(22, static_cast<std::uint32_t>(side));
    file[26] = 1;
    file[28] = 8;
    file[30] = 1; // BI_RLE8
    put32(34, 2);
    put32(46, 1);
    file[54] = 0x20;
    file[59] = 1; // end of picture
    return file;
}

void readPalette(benchmark::State& state, const std::vector<std::uint8_t>& file)
{
    for (auto _ : state) {
        palette::Result read = palette::readPalette(file, {decodeEmbedded, png::decode});
        if (!std::holds_alternative<Palette>(read)) {
            state.SkipWithError("refused");
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void gimp1MiB(benchmark::State& state) { readPalette(state, filled("GIMP Palette\n", "%u %u %u\tUntitled\n")); }
void hex1MiB(benchmark::State& state) { readPalette(state, filled("", "%02x%02x%02x\n")); }
// About 590 x 590 at 24 bits: nearly every pixel a new colour, the bottom
// row first, so the kept colours change all the way up.
void randomPicture1MiB(benchmark::State& state) { readPalette(state, bench::bigPicture24(590, 590)); }
void largestRle(benchmark::State& state) { readPalette(state, emptyRle(16384)); }
void largestRleOpened(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = emptyRle(16384);
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp::decodeFitted(file, 32, 32));
}
BENCHMARK(largestRleOpened)->Unit(benchmark::kMillisecond);

BENCHMARK(gimp1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(hex1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(randomPicture1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(largestRle)->Unit(benchmark::kMillisecond);

} // namespace
