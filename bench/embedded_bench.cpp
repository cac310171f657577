// Opening a BMP that carries a PNG or JPEG, through the toolkit's decoders as
// the editor does: files crafted to make the decoders work beyond their
// picture, and the costliest pictures the limits let through, all under
// 1 MiB.

#include "formats/bmp.h"
#include "formats/jpeg_payload.h"
#include "formats/qt/embedded_decoders.h"
#include "tests/support/crafted_payloads.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tesmora::bmp::testing;
using tesmora::bmp::kBiJpeg;
using tesmora::bmp::kBiPng;

constexpr int kSide = 2048; // the most pixels an embedded picture may have

Bytes pngOfZeros(std::uint8_t interlace, int mebibytesOfText)
{
    // 16-bit RGBA, every row Paeth-filtered: the most work a row can be.
    Bytes png = pngHeader(kSide, kSide, 16, 6, interlace);
    if (mebibytesOfText > 0) {
        Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
        append(text, zlibZeros(7));
        for (int i = 0; i < mebibytesOfText / 7; ++i)
            append(png, pngChunk("zTXt", text));
    }
    const std::size_t rowBytes = 1 + std::size_t{kSide} * 8;
    std::size_t filtered = 0;
    if (interlace == 0) {
        filtered = rowBytes * kSide;
    } else {
        // Adam7 on a side divisible by 8: each pass's rows and columns are
        // the side over its steps.
        constexpr int steps[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
        for (const auto& [dx, dy] : steps)
            filtered += static_cast<std::size_t>(kSide / dy) * (1 + static_cast<std::size_t>(kSide / dx) * 8);
    }
    Bytes raw(filtered, 0);
    for (std::size_t at = 0; at < raw.size(); at += rowBytes)
        raw[at] = 4;
    append(png, pngChunk("IDAT", zlibOf(raw)));
    append(png, pngChunk("IEND", {}));
    return png;
}

Bytes gradientJpeg(bool progressive)
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image.setPixel(x, y, qRgb(x * 255 / kSide, y * 255 / kSide, ((x ^ y) & 63) * 4));
    return encodedWithQt(image, "JPEG", progressive);
}

void openEmbedded(benchmark::State& state, const Bytes& payload, std::uint32_t compression)
{
    const Bytes file = bmpWithPayload(compression, payload);
    bool opened = false;
    for (auto _ : state) {
        auto fitted = tesmora::bmp::decodeFitted(file, 32, 32, tesmora::decodeEmbedded);
        opened = fitted.has_value();
        benchmark::DoNotOptimize(fitted);
    }
    state.counters["KiB"] = static_cast<double>(file.size()) / 1024.0;
    state.counters["opened"] = opened ? 1 : 0;
}

void registerAll()
{
    Bytes idatBomb = pngHeader(32, 32, 8, 2);
    append(idatBomb, pngChunk("IDAT", zlibZeros(1024)));
    append(idatBomb, pngChunk("IEND", {}));
    const Bytes progressive = gradientJpeg(true);
    const std::size_t scans = tesmora::jpegScanCount(progressive);

    const std::pair<std::string, std::pair<Bytes, std::uint32_t>> cases[] = {
        {"crafted/jpegScanRepeated70000", {withRepeatedScans(progressiveJpeg(kSide), 70000), kBiJpeg}},
        {"crafted/pngDataInflatingTo1GiB", {idatBomb, kBiPng}},
        {"crafted/pngTextInflatingTo1GiB", {pngOfZeros(0, 1000), kBiPng}},
        {"allowed/jpegBaseline2048", {gradientJpeg(false), kBiJpeg}},
        {"allowed/jpegProgressive2048", {progressive, kBiJpeg}},
        {"allowed/jpegProgressive2048MostScans",
            {withRepeatedScans(progressive, tesmora::kMaxJpegScans - scans), kBiJpeg}},
        {"allowed/png2048Rgba16Paeth", {pngOfZeros(0, 0), kBiPng}},
        {"allowed/png2048Rgba16PaethInterlaced", {pngOfZeros(1, 0), kBiPng}},
    };
    for (const auto& [name, c] : cases) {
        benchmark::RegisterBenchmark(name.c_str(),
            [payload = c.first, compression = c.second](
                benchmark::State& state) { openEmbedded(state, payload, compression); })
            ->Unit(benchmark::kMillisecond);
    }
}

const int kRegistered = (registerAll(), 0);

} // namespace
