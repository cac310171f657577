// The embedded PNG and JPEG decoder on payloads crafted to make the
// toolkit's decoders work far beyond what their picture needs.

#include "bmp_test_support.h"
#include "formats/jpeg_payload.h"
#include "formats/png_payload.h"
#include "tests/support/crafted_payloads.h"

#include <QImage>

#include <chrono>
#include <string>

namespace tesmora::bmp::testing {
namespace {

// One generated file and the verdict expected of it. The name becomes the test's suffix, so it
// must be unique and keep to characters gtest accepts there.
struct Crafted {
    std::string name;
    Bytes bmp;
    bool opens;
};

void PrintTo(const Crafted& c, std::ostream* out) { *out << c.name; }

std::vector<Crafted> craftedPayloads()
{
    const Bytes jpeg = progressiveJpeg(2048);
    // A 32 x 32 RGB picture needs 32 * (1 + 32 * 3) = 3104 bytes of filtered data, one filter byte
    // and 96 colour bytes a row. Whatever the IDAT chunk inflates to beyond that is of no use to
    // it.
    Bytes idatBomb = pngHeader(32, 32, 8, 2);
    append(idatBomb, pngChunk("IDAT", zlibZeros(1024)));
    append(idatBomb, pngChunk("IEND", {}));
    Bytes bigIdatBomb = pngHeader(32, 32, 8, 2);
    append(bigIdatBomb, pngChunk("IDAT", zlibZeros(8 * 1024)));
    append(bigIdatBomb, pngChunk("IEND", {}));

    // Compressed text is inflated by the decoder too, up to 8 MB a chunk.
    Bytes textBomb = pngHeader(32, 32, 8, 2);
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    append(text, zlibZeros(7));
    // 146 chunks of 7 come to 1022, close to the 1024 of the first IDAT case, while each chunk
    // alone stays below the 8 MB named above.
    for (int i = 0; i < 146; ++i)
        append(textBomb, pngChunk("zTXt", text));
    // The image data is exactly the 3104 bytes the picture needs, so only the text is oversized
    // and the file is expected to open.
    append(textBomb, pngChunk("IDAT", zlibOf(Bytes(32 * (1 + 32 * 3), 0))));
    append(textBomb, pngChunk("IEND", {}));

    return {
        {"ProgressiveJpegWithAScanRepeated", bmpWithPayload(kBiJpeg, withRepeatedScans(jpeg, 70000)), false},
        {"PngWhoseDataInflatesTo1GiB", bmpWithPayload(kBiPng, idatBomb), false},
        {"PngWhoseDataInflatesTo8GiB", bmpWithPayload(kBiPng, bigIdatBomb), false},
        {"PngWhoseTextInflatesTo1GiB", bmpWithPayload(kBiPng, textBomb), true},
    };
}

class EmbeddedCrafted : public ::testing::TestWithParam<Crafted> { };

// A hang guard, not a speed test: the figures are in docs/performance.md.
TEST_P(EmbeddedCrafted, OpensOrIsRefusedPromptly)
{
    const Crafted& c = GetParam();
    const auto start = std::chrono::steady_clock::now();
    // The clock is read again before the checks, so only the decoding is timed; the parameter was
    // built before the test body started.
    const std::optional<std::vector<Colour>> fitted = decodeFitted(c.bmp, 32, 32, decodeEmbedded);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(2))
        << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms for " << c.bmp.size()
        << " bytes";
    EXPECT_EQ(fitted.has_value(), c.opens);
}

INSTANTIATE_TEST_SUITE_P(Payloads, EmbeddedCrafted, ::testing::ValuesIn(craftedPayloads()),
    [](const auto& info) { return info.param.name; });

// ---- PNG ----

// Messages Qt passes on from libpng while it lives.
class LibpngMessages {
public:
    // A Qt message handler is a plain function pointer that carries no object, hence the static
    // members. Two objects must not overlap: the second would save this class's own handler as
    // s_previous and share the first one's list.
    LibpngMessages() { s_previous = qInstallMessageHandler(&LibpngMessages::handle); }
    ~LibpngMessages()
    {
        // The old handler goes back first and the list is emptied after it, so the next object
        // starts without leftovers.
        qInstallMessageHandler(s_previous);
        s_messages.clear();
    }
    const std::vector<std::string>& messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Messages without "libpng" in them are dropped here, not passed on to s_previous.
        if (message.contains(QStringLiteral("libpng")))
            s_messages.push_back(message.toStdString());
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::vector<std::string> s_messages;
};

// Counts the bytes of filtered image data by visiting every pixel of every
// Adam7 pass (or of the one pass without interlacing).
std::size_t filteredSizeByVisiting(int width, int height, int bitsPerPixel, bool interlaced)
{
    // x and y are the first column and row a pass visits, dx and dy its steps. Without
    // interlacing, one pass from 0, 0 in steps of 1 covers the picture.
    struct Pass {
        int x, y, dx, dy;
    };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                      {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 0, 1, 1}};
    std::size_t total = 0;
    for (const Pass& p : passes) {
        int rows = 0;
        int columns = 0;
        for (int y = p.y; y < height; y += p.dy)
            ++rows;
        for (int x = p.x; x < width; x += p.dx)
            ++columns;
        // A pass without rows or columns has no filter bytes either. Otherwise a row is one filter
        // byte plus its bits rounded up to whole bytes. At 1 bit, 3 x 5 takes 5 * (1 + 1) = 10
        // bytes plain, and interlaced 2 + 2 + 4 + 2 + 6 + 4 = 20 over the six passes that have
        // pixels.
        if (rows > 0 && columns > 0)
            total += static_cast<std::size_t>(rows) * (1 + (static_cast<std::size_t>(columns * bitsPerPixel) + 7) / 8);
    }
    return total;
}

// A PNG of zeros (filter 0, pixel value 0) with `filtered` bytes of image data.
Bytes zeroPng(int width, int height, std::uint8_t depth, std::uint8_t colourType, bool interlaced, std::size_t filtered)
{
    Bytes png = pngHeader(
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), depth, colourType, interlaced ? 1 : 0);
    // PNG requires a palette for colour type 3. One entry is enough, as the pixels are all index
    // 0.
    if (colourType == 3)
        append(png, pngChunk("PLTE", {10, 20, 30}));
    append(png, pngChunk("IDAT", zlibOf(Bytes(filtered, 0))));
    append(png, pngChunk("IEND", {}));
    return png;
}

TEST(EmbeddedPng, TheImageDataMayBeExactlyWhatTheDecoderReadsAndNoMore)
{
    struct Format {
        std::uint8_t colourType;
        int channels;
        std::vector<std::uint8_t> depths;
    };
    const Format formats[] = {
        {0, 1, {1, 2, 4, 8, 16}},
        {2, 3, {8, 16}},
        {3, 1, {1, 2, 4, 8}},
        {4, 2, {8, 16}},
        {6, 4, {8, 16}},
    };
    // 1 x 1 leaves six of the seven Adam7 passes empty, 33 x 2 and 2 x 33 leave out those that
    // start below or to the right of the picture, and 9 x 17 runs one pixel past whole 8 x 8
    // blocks.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {8, 8}, {9, 17}, {33, 2}, {2, 33}};
    for (const Format& f : formats) {
        for (const std::uint8_t depth : f.depths) {
            for (const bool interlaced : {false, true}) {
                for (const auto& [width, height] : sizes) {
                    SCOPED_TRACE("colour type " + std::to_string(f.colourType) + ", " + std::to_string(depth) +
                        " bits, " + std::to_string(width) + " x " + std::to_string(height) +
                        (interlaced ? ", interlaced" : ""));
                    const std::size_t exact = filteredSizeByVisiting(width, height, f.channels * depth, interlaced);
                    const Bytes png = zeroPng(width, height, depth, f.colourType, interlaced, exact);
                    {
                        // libpng is the judge: it reads the picture without a word.
                        const LibpngMessages libpng;
                        QImage image;
                        ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
                        EXPECT_EQ(image.size(), QSize(width, height));
                        EXPECT_EQ(libpng.messages(), std::vector<std::string>{});
                    }
                    EXPECT_TRUE(boundedPng(png).has_value());
                    EXPECT_FALSE(boundedPng(zeroPng(width, height, depth, f.colourType, interlaced, exact + 1)))
                        << "one byte more than the picture";
                }
            }
        }
    }
}

std::vector<std::string> chunkTypes(const Bytes& png)
{
    std::vector<std::string> types;
    // Chunks start after the 8-byte signature, and each adds 12 bytes to its data: length, type
    // and CRC. An IHDR of 13 bytes at 8 thus leads to 33. The walk does not stop at IEND, so a
    // chunk kept after it would be listed too.
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        const std::size_t length = be32(png, pos);
        types.emplace_back(
            png.begin() + static_cast<std::ptrdiff_t>(pos + 4), png.begin() + static_cast<std::ptrdiff_t>(pos + 8));
        pos += 12 + length;
    }
    return types;
}

TEST(EmbeddedPng, OnlyTheChunksThatMakeThePixelsReachTheDecoder)
{
    // A palette picture with a transparent entry, so Qt writes PLTE and tRNS.
    QImage picture(5, 3, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgba(0, 0, 0, 0)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, static_cast<uint>((x + y) % 3));
    const Bytes written = encodedWithQt(picture, "PNG");

    // Everything else a file may carry goes between the header and the palette.
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    append(text, zlibOf(Bytes(1000, 'x')));
    Bytes profile{'P', 0, 0};
    append(profile, zlibOf(Bytes(500, 0)));
    // 33 bytes are the signature (8) and the whole IHDR chunk (12 + 13), so the extras land on a
    // chunk boundary.
    Bytes withExtras(written.begin(), written.begin() + 33);
    append(withExtras, pngChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'a'}));
    append(withExtras, pngChunk("zTXt", text));
    append(withExtras, pngChunk("iCCP", profile));
    append(withExtras, pngChunk("gAMA", {0, 0, 0xB1, 0x8F}));
    append(withExtras, pngChunk("prVt", {1, 2, 3}));
    withExtras.insert(withExtras.end(), written.begin() + 33, written.end());
    withExtras.insert(withExtras.end(), {'t', 'r', 'a', 'i', 'l'});

    const std::optional<Bytes> bounded = boundedPng(withExtras);
    ASSERT_TRUE(bounded.has_value());
    EXPECT_EQ(chunkTypes(*bounded), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    // Equality with the result for the untouched file also shows that the five bytes after IEND
    // leave no trace.
    EXPECT_EQ(bounded, boundedPng(written)) << "the chunks kept are copied as they are";

    CheckingSink sink;
    ASSERT_TRUE(decodeEmbedded(withExtras, sink));
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const QRgb p = expected.pixel(x, y);
            EXPECT_EQ(sink.image().pixels[static_cast<std::size_t>(y * 5 + x)],
                rgb(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                    static_cast<std::uint8_t>(qBlue(p))))
                << x << "," << y;
        }
    }
}

TEST(EmbeddedPng, RefusesWhatIsNoPictureItCouldTake)
{
    // Two rows of 1 + 2 * 3 = 7 bytes. This file must be accepted first, or the refusals below
    // would prove nothing about the byte changed.
    const Bytes good = zeroPng(2, 2, 8, 2, false, 2 * 7);
    ASSERT_TRUE(boundedPng(good));
    const auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // In the file the IHDR type is at 12, the width at 16, the depth at 24, the colour type at 25
    // and the interlace method at 28. Numbers are big-endian, so 0x40 at 18 turns width 2 into
    // 0x4002 = 16386.
    const std::pair<const char*, Bytes> cases[] = {
        {"no signature", patched(1, 'X')},
        {"first chunk not IHDR", patched(12, 'J')},
        {"colour type 5", patched(25, 5)},
        {"RGB at 4 bits", patched(24, 4)},
        {"interlace method 2", patched(28, 2)},
        {"wider than the reader takes", patched(18, 0x40)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 20)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(boundedPng(bytes).has_value()) << name;
}

// ---- JPEG ----

TEST(EmbeddedJpeg, CountsTheScansAsTheDecoderMeetsThem)
{
    const Bytes start{0xFF, 0xD8};
    const Bytes end{0xFF, 0xD9};
    // A start-of-scan segment for one component; its length of 8 counts the two length bytes but
    // not the marker.
    const Bytes scan{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    // Entropy-coded data with the FF bytes a scan may hold: FF 00 is a stuffed data byte, here
    // followed by a DA that must not pass for a marker, and FF D0 and FF D1 are restarts that do
    // not end the scan.
    const Bytes data{0x12, 0x34, 0xFF, 0x00, 0xDA, 0x56, 0xFF, 0xD0, 0x78, 0xFF, 0xD1, 0x9A};
    // The length of 8 covers the three FF DA pairs, so they are segment content to be skipped, not
    // scans.
    const Bytes appWithMarkers{0xFF, 0xE1, 0x00, 0x08, 0xFF, 0xDA, 0xFF, 0xDA, 0xFF, 0xDA};
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts)
            append(out, part);
        return out;
    };
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const Bytes progressive = encodedWithQt(picture, "JPEG", true);

    // The number is the count expected. A scan counts once its marker is met, even if its header
    // is cut short, and nothing after the end marker counts.
    const std::pair<const char*, std::pair<Bytes, std::size_t>> cases[] = {
        {"baseline as Qt writes it", {encodedWithQt(picture, "JPEG"), 1}},
        {"progressive as Qt writes it", {progressive, 10}},
        {"progressive with a scan repeated", {withRepeatedScans(progressive, 5), 15}},
        {"a stuffed zero and restart markers in the data", {join({start, scan, data, end}), 1}},
        {"fill bytes before a marker", {join({start, scan, data, {0xFF, 0xFF, 0xFF}, scan, data, end}), 2}},
        {"garbage between segments", {join({start, {0x01, 0x02, 0xFE}, scan, data, end}), 1}},
        {"markers inside a segment", {join({start, appWithMarkers, scan, data, end}), 1}},
        {"scans after the end", {join({start, scan, data, end, scan, scan}), 1}},
        {"no end", {join({start, scan, data, scan}), 2}},
        {"cut inside a scan header", {join({start, scan, {0xFF, 0xDA, 0x00}}), 2}},
    };
    for (const auto& [name, c] : cases)
        EXPECT_EQ(jpegScanCount(c.first), c.second) << name;
}

TEST(EmbeddedJpeg, TakesUpToTheMostScansAllowed)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const Bytes progressive = encodedWithQt(picture, "JPEG", true);
    // The repeat counts below rest on these 10 scans, so the test stops here if the encoder writes
    // another number.
    ASSERT_EQ(jpegScanCount(progressive), 10u);

    CheckingSink atLimit;
    // 10 scans plus kMaxJpegScans - 10 repeats is exactly the limit; the next case repeats one
    // more and must be refused.
    EXPECT_TRUE(decodeEmbedded(withRepeatedScans(progressive, kMaxJpegScans - 10), atLimit));
    EXPECT_EQ(atLimit.image().width, 64);
    CheckingSink pastLimit;
    EXPECT_FALSE(decodeEmbedded(withRepeatedScans(progressive, kMaxJpegScans - 9), pastLimit));
}

} // namespace
} // namespace tesmora::bmp::testing
