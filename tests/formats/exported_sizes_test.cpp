// The sizes Export writes: the icon's entries and the PNG at each scale,
// every pixel checked against the 32 x 32 image, read by our own reader
// and by independent ones (Pillow and ImageMagick) where they are
// installed.

#include "core/byte_order.h"
#include "core/byte_source.h"
#include "formats/icon_file.h"
#include "formats/olive_alpha.h"
#include "formats/picture_encode.h"
#include "formats/png_file.h"
#include "formats/qt/png_decoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 32;
constexpr char kConvert[] = "/usr/bin/convert";
constexpr char kPython[] = "/usr/bin/python3";

// The entries in the order the file lists them, and how each is stored.
enum class Stored { Dib, Png };
struct ExpectedEntry {
    int side;
    Stored stored;
};
constexpr ExpectedEntry kEntries[] = {{32, Stored::Dib}, {256, Stored::Png}, {64, Stored::Dib}, {128, Stored::Dib}};

// Every pixel its own colour, so a block out of place shows; olive on the
// diagonal and in a corner block, and colours one step from olive beside
// it, which must stay opaque.
Surface image()
{
    Surface s(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            Colour c = rgb(static_cast<std::uint8_t>(8 * x), static_cast<std::uint8_t>(8 * y), 77);
            if (x == y || (x < 3 && y > 28))
                c = clOlive;
            else if (x == y + 1)
                c = (y % 2 == 0) ? rgb(128, 128, 1) : rgb(127, 128, 0);
            s.SetPixel(x, y, c);
        }
    }
    return s;
}

// The colour the image has under pixel (x, y) of its enlargement by k.
Colour under(const Surface& s, int x, int y, int k) { return s.GetPixel(x / k, y / k); }

// How many pixels of an RGBA picture of side `side` (rows top first) differ
// from the image enlarged to that side: olive must be fully transparent,
// every other pixel opaque and exact.
int wrongRgbaPixels(const Bytes& rgba, int side, const Surface& s)
{
    const int k = side / kSide;
    int wrong = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* p = rgba.data() + 4 * (static_cast<std::size_t>(y) * side + x);
            const Colour c = under(s, x, y, k);
            const bool right = c == clOlive ? p[3] == 0 : rgb(p[0], p[1], p[2]) == c && p[3] == 255;
            wrong += right ? 0 : 1;
        }
    }
    return wrong;
}

class TempFile {
public:
    TempFile(const std::string& name, const Bytes& bytes) :
        m_path(std::filesystem::temp_directory_path() / ("tesmora_sizes_" + std::to_string(getpid()) + "_" + name))
    {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(m_path); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// What the command writes to standard output; nothing when it fails.
std::optional<Bytes> outputOf(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    Bytes out;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    if (pclose(pipe) != 0)
        return std::nullopt;
    return out;
}

// A reader the test needs is missing: skipped on a developer's machine,
// but CI installs every one (scripts/setup.sh test), so a missing one fails
// there rather than passing unnoticed.
void readerMissing(const std::string& what)
{
    if (std::getenv("CI") != nullptr)
        ADD_FAILURE() << what << " is missing";
    else
        GTEST_SKIP() << what << " is missing";
}

bool hasPillow() { return std::filesystem::exists(kPython) && outputOf(std::string(kPython) + " -c 'import PIL'"); }

struct DirectoryEntry {
    int width;
    int height;
    int planes;
    int bitCount;
    std::uint32_t size;
    std::uint32_t offset;
};

std::vector<DirectoryEntry> directoryOf(const Bytes& ico)
{
    std::vector<DirectoryEntry> entries;
    for (std::size_t i = 0; i < le16(ico, 4); ++i) {
        const std::size_t at = 6 + 16 * i;
        entries.push_back({ico[at] == 0 ? 256 : int{ico[at]}, ico[at + 1] == 0 ? 256 : int{ico[at + 1]},
            le16(ico, at + 4), le16(ico, at + 6), le32(ico, at + 8), le32(ico, at + 12)});
    }
    return entries;
}

TEST(ExportedIcon, ListsTheImageAndItsExactEnlargementsWithThePngNeitherFirstNorLast)
{
    const Bytes ico = icon::encode(image());
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(le16(ico, 0), 0);
    EXPECT_EQ(le16(ico, 2), 1) << "an icon, not a cursor";
    const std::vector<DirectoryEntry> entries = directoryOf(ico);
    ASSERT_EQ(entries.size(), std::size(kEntries));
    // The images follow the directory one after the other, in its order,
    // up to the end of the file.
    std::uint32_t next = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(kEntries[i].side);
        EXPECT_EQ(entries[i].width, kEntries[i].side);
        EXPECT_EQ(entries[i].height, kEntries[i].side);
        EXPECT_EQ(entries[i].planes, 1);
        EXPECT_EQ(entries[i].bitCount, 32);
        EXPECT_EQ(entries[i].offset, next);
        next += entries[i].size;
        ASSERT_LE(next, ico.size());
        const bool png = png::hasSignature({ico.data() + entries[i].offset, entries[i].size});
        EXPECT_EQ(png, kEntries[i].stored == Stored::Png);
    }
    EXPECT_EQ(next, ico.size());
}

TEST(ExportedIcon, EachDibHasAlphaAndAMaskSetExactlyOnOlive)
{
    const Surface s = image();
    const Bytes ico = icon::encode(s);
    const std::vector<DirectoryEntry> entries = directoryOf(ico);
    ASSERT_EQ(entries.size(), std::size(kEntries));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kEntries[i].stored != Stored::Dib)
            continue;
        const int side = kEntries[i].side;
        const int k = side / kSide;
        SCOPED_TRACE(side);
        const auto stride = static_cast<std::size_t>(side);
        const std::size_t andStride = (stride + 31) / 32 * 4;
        const std::size_t dib = entries[i].offset;
        const std::size_t bitmap = dib + 40;
        const std::size_t mask = bitmap + stride * stride * 4;
        ASSERT_EQ(entries[i].size, 40 + stride * stride * 4 + andStride * stride);
        EXPECT_EQ(le32(ico, dib), 40u);
        EXPECT_EQ(le32(ico, dib + 4), static_cast<std::uint32_t>(side));
        EXPECT_EQ(le32(ico, dib + 8), static_cast<std::uint32_t>(2 * side)) << "the colours and the mask";
        EXPECT_EQ(le16(ico, dib + 14), 32);
        EXPECT_EQ(le32(ico, dib + 16), 0u) << "uncompressed";
        int wrong = 0;
        for (int y = 0; y < side; ++y) {
            // Rows bottom up, pixels as blue, green, red, alpha.
            const std::size_t row = stride - 1 - static_cast<std::size_t>(y);
            for (int x = 0; x < side; ++x) {
                const Colour c = under(s, x, y, k);
                const std::uint8_t* p = ico.data() + bitmap + (row * stride + static_cast<std::size_t>(x)) * 4;
                const bool maskBit = (ico[mask + row * andStride + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
                const bool right = rgb(p[2], p[1], p[0]) == c && p[3] == alphaOf(c) && maskBit == (c == clOlive);
                wrong += right ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ExportedIcon, OurReaderReadsEachEntryExactly)
{
    const Surface s = image();
    const Bytes ico = icon::encode(s);
    for (const ExpectedEntry& entry : kEntries) {
        SCOPED_TRACE(entry.side);
        MemorySource source(ico);
        const std::optional<ArgbPicture> read = icon::decode(source, entry.side, entry.side, png::decode);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->width, entry.side);
        ASSERT_EQ(read->height, entry.side);
        const int k = entry.side / kSide;
        int wrong = 0;
        for (int y = 0; y < entry.side; ++y) {
            for (int x = 0; x < entry.side; ++x)
                wrong += read->pixels[static_cast<std::size_t>(y * entry.side + x)] != argbOf(under(s, x, y, k));
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ExportedIcon, PillowReadsEachEntryExactly)
{
    if (!hasPillow()) {
        readerMissing("Pillow (python3-pil)");
        return;
    }
    const Surface s = image();
    const TempFile file("pillow.ico", icon::encode(s));
    // Pillow's own choice of the entry of each size, as RGBA rows.
    std::string command = std::string(kPython) +
        " -c 'import sys; from PIL import Image; ico = Image.open(sys.argv[1]).ico; "

        "[sys.stdout.buffer.write(ico.getimage((s, s)).convert(\"RGBA\").tobytes()) for s in map(int, "
        "sys.argv[2:])]' " +
        file.path();
    for (const ExpectedEntry& entry : kEntries)
        command += " " + std::to_string(entry.side);
    const std::optional<Bytes> all = outputOf(command);
    ASSERT_TRUE(all) << command;
    std::size_t at = 0;
    for (const ExpectedEntry& entry : kEntries) {
        SCOPED_TRACE(entry.side);
        const std::size_t bytes = static_cast<std::size_t>(entry.side) * entry.side * 4;
        ASSERT_LE(at + bytes, all->size());
        EXPECT_EQ(wrongRgbaPixels(Bytes(all->begin() + static_cast<std::ptrdiff_t>(at),
                                      all->begin() + static_cast<std::ptrdiff_t>(at + bytes)),
                      entry.side, s),
            0);
        at += bytes;
    }
    EXPECT_EQ(at, all->size());
}

TEST(ExportedIcon, ImageMagickReadsEachEntryExactly)
{
    if (!std::filesystem::exists(kConvert)) {
        readerMissing("ImageMagick (imagemagick)");
        return;
    }
    const Surface s = image();
    const TempFile file("magick.ico", icon::encode(s));
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        const int side = kEntries[i].side;
        SCOPED_TRACE(side);
        const std::string command =
            std::string(kConvert) + " '" + file.path() + "[" + std::to_string(i) + "]' rgba:- 2>/dev/null";
        const std::optional<Bytes> rgba = outputOf(command);
        ASSERT_TRUE(rgba) << command;
        ASSERT_EQ(rgba->size(), static_cast<std::size_t>(side) * side * 4);
        EXPECT_EQ(wrongRgbaPixels(*rgba, side, s), 0);
    }
}

TEST(ExportedPng, IsTheImageAtEachScaleEveryPixelABlock)
{
    const Surface s = image();
    const bool magick = std::filesystem::exists(kConvert);
    // A scale that is not one of them is written as the image itself.
    const int scales[] = {1, 2, 4, 8, 3};
    for (const int scale : scales) {
        SCOPED_TRACE(scale);
        const int side = kSide * (isPngScale(scale) ? scale : 1);
        const Bytes bytes = encode(s, Format::Png, scale);
        const std::optional<ArgbPicture> read = png::decode(bytes);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->width, side);
        ASSERT_EQ(read->height, side);
        const int k = side / kSide;
        int wrong = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                wrong += read->pixels[static_cast<std::size_t>(y * side + x)] != argbOf(under(s, x, y, k));
        }
        EXPECT_EQ(wrong, 0);
        if (magick) {
            const TempFile file("scale" + std::to_string(scale) + ".png", bytes);
            const std::optional<Bytes> rgba =
                outputOf(std::string(kConvert) + " '" + file.path() + "' rgba:- 2>/dev/null");
            ASSERT_TRUE(rgba);
            ASSERT_EQ(rgba->size(), static_cast<std::size_t>(side) * side * 4);
            EXPECT_EQ(wrongRgbaPixels(*rgba, side, s), 0) << "as ImageMagick reads it";
        }
    }
    if (!magick)
        readerMissing("ImageMagick (imagemagick)");
}

} // namespace
} // namespace tesmora::picture
