#include "formats/icon_file.h"

#include "core/byte_order.h"
#include "formats/bmp.h"
#include "formats/dib_layout.h"
#include "formats/olive_alpha.h"
#include "formats/png_file.h"
#include "surface/enlarge.h"

#include <algorithm>
#include <tuple>

namespace tesmora::icon {

namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;
// A 0 in the directory's width or height byte.
constexpr int kSideOfZero = 256;

// An icon's DIB is a BMP's info header, palette and pixels without the file
// header; its later header versions only add fields after the first 40
// bytes.
using bmp::InfoHeader;
using bmp::kBiRgb;

// Bit x of a row of bits, leftmost pixel in the high bit.
std::uint32_t bitAt(const std::uint8_t* row, std::size_t x) { return (std::uint32_t{row[x / 8]} >> (7 - x % 8)) & 1u; }

std::uint32_t argb(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

struct Entry {
    int width = 0;
    int height = 0;
    int bitCount = 0; // 0 for cursors, whose directory holds the hot spot there
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// The directory, every entry inside the file and past the directory.
std::optional<std::vector<Entry>> readDirectory(ByteSource& source)
{
    const std::optional<std::vector<std::uint8_t>> header = readExactly(source, 0, kDirectoryHeaderSize);
    if (!header || !hasSignature(*header))
        return std::nullopt;
    const std::uint16_t type = le16(header->data() + 2);
    const std::size_t count = le16(header->data() + 4);
    if (count == 0 || count > kMaxEntries)
        return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> directory =
        readExactly(source, kDirectoryHeaderSize, count * kEntrySize);
    if (!directory)
        return std::nullopt;

    const std::uint64_t directoryEnd = kDirectoryHeaderSize + count * kEntrySize;
    std::vector<Entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = directory->data() + i * kEntrySize;
        Entry& entry = entries[i];
        entry.width = e[0] == 0 ? kSideOfZero : e[0];
        entry.height = e[1] == 0 ? kSideOfZero : e[1];
        entry.bitCount = type == kTypeIcon ? le16(e + 6) : 0;
        entry.size = le32(e + 8);
        entry.offset = le32(e + 12);
        if (entry.offset < directoryEnd || entry.size == 0 || entry.offset > source.size() ||
            entry.size > source.size() - entry.offset)
            return std::nullopt;
    }
    return entries;
}

// The entry of exactly width x height; else the smallest that covers it,
// so shrinking keeps the most detail; else the largest. Then the most
// colours, then the first.
const Entry& choose(const std::vector<Entry>& entries, int width, int height)
{
    const auto rank = [&](const Entry& e) {
        const std::int64_t area = std::int64_t{e.width} * e.height;
        if (e.width == width && e.height == height)
            return std::tuple(0, std::int64_t{0}, -e.bitCount);
        if (e.width >= width && e.height >= height)
            return std::tuple(1, area, -e.bitCount);
        return std::tuple(2, -area, -e.bitCount);
    };
    return *std::min_element(
        entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return rank(a) < rank(b); });
}

std::optional<ArgbPicture> readPng(ByteSource& source, const Entry& entry, PngDecoder decodePng)
{
    if (entry.size > bmp::kMaxEmbeddedBytes)
        return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> bytes = readExactly(source, entry.offset, entry.size);
    if (!bytes)
        return std::nullopt;
    const std::optional<png::Size> declared = png::declaredSize(*bytes);
    if (!declared || declared->width != entry.width || declared->height != entry.height)
        return std::nullopt;
    return decodePng(*bytes);
}

// An uncompressed DIB whose height counts the colour (XOR) bitmap and the
// AND mask after it, both bottom-up.
std::optional<ArgbPicture> decodeDib(ByteSource& source, const Entry& entry)
{
    if (entry.size < InfoHeader::kSize)
        return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> header = readExactly(source, entry.offset, InfoHeader::kSize);
    if (!header)
        return std::nullopt;
    const std::span<const std::uint8_t> h = *header;
    const std::uint32_t headerSize = le32(h, InfoHeader::kHeaderSize);
    const auto width = static_cast<std::int32_t>(le32(h, InfoHeader::kWidth));
    const auto doubleHeight = static_cast<std::int32_t>(le32(h, InfoHeader::kHeight));
    const int bitCount = le16(h, InfoHeader::kBitsPerPixel);
    const std::uint32_t compression = le32(h, InfoHeader::kCompression);
    const std::uint32_t coloursUsed = le32(h, InfoHeader::kColoursUsed);
    if (headerSize < InfoHeader::kSize || headerSize > InfoHeader::kV5Size || width != entry.width ||
        doubleHeight != 2 * entry.height || compression != kBiRgb)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    const std::uint32_t paletteLimit = bitCount <= 8 ? 1u << bitCount : 256u;
    const std::uint32_t paletteSize = bitCount <= 8 && coloursUsed == 0 ? paletteLimit : coloursUsed;
    if (paletteSize > paletteLimit)
        return std::nullopt;

    const auto w = static_cast<std::size_t>(width);
    const auto height = static_cast<std::size_t>(entry.height);
    const std::size_t xorStride = (w * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
    const std::size_t andStride = (w + 31) / 32 * 4;
    const std::size_t paletteAt = headerSize;
    const std::size_t xorAt = paletteAt + std::size_t{paletteSize} * 4;
    const std::size_t andAt = xorAt + xorStride * height;
    const std::size_t end = andAt + andStride * height;
    if (end > entry.size)
        return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> bytes = readExactly(source, entry.offset, end);
    if (!bytes)
        return std::nullopt;
    const std::uint8_t* data = bytes->data();

    // Indices past the palette read as black, as in our BMP reader.
    std::vector<std::uint32_t> palette(paletteLimit, argb(255, 0, 0, 0));
    if (bitCount <= 8) {
        for (std::size_t i = 0; i < paletteSize; ++i) {
            const std::uint8_t* p = data + paletteAt + 4 * i;
            palette[i] = argb(255, p[2], p[1], p[0]);
        }
    }

    // A 32-bit image whose alpha is all zero was written for readers that
    // use only the mask.
    bool hasAlpha = false;
    if (bitCount == 32) {
        for (std::size_t i = 0; i < w * height && !hasAlpha; ++i)
            hasAlpha = data[xorAt + 4 * i + 3] != 0;
    }

    ArgbPicture picture;
    picture.width = width;
    picture.height = entry.height;
    picture.pixels.resize(w * height);
    for (std::size_t fileRow = 0; fileRow < height; ++fileRow) {
        const std::uint8_t* src = data + xorAt + fileRow * xorStride;
        const std::uint8_t* mask = data + andAt + fileRow * andStride;
        std::uint32_t* out = picture.pixels.data() + (height - 1 - fileRow) * w;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t pixel = 0;
            switch (bitCount) {
            case 1: pixel = palette[bitAt(src, x)]; break;
            case 4: pixel = palette[(std::uint32_t{src[x / 2]} >> (x % 2 == 0 ? 4 : 0)) & 0xFu]; break;
            case 8: pixel = palette[src[x]]; break;
            case 24: pixel = argb(255, src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            default: pixel = argb(src[4 * x + 3], src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
            }
            if (hasAlpha)
                out[x] = pixel;
            else if (bitAt(mask, x) != 0)
                out[x] = pixel & 0x00FFFFFFu;
            else
                out[x] = pixel | 0xFF000000u;
        }
    }
    return picture;
}

// One 32-bit DIB of the picture: olive pixels get alpha 0 and a set AND
// mask bit, all others alpha 255 and a clear one, so readers that use
// either agree.
std::vector<std::uint8_t> dibOf(const Surface& image)
{
    const auto width = static_cast<std::uint32_t>(std::max(image.width(), 0));
    const auto height = static_cast<std::uint32_t>(std::max(image.height(), 0));
    const std::uint32_t andStride = (width + 31) / 32 * 4;
    const std::uint32_t bitmapBytes = width * height * 4 + andStride * height;

    std::vector<std::uint8_t> out(InfoHeader::kSize);
    out.reserve(InfoHeader::kSize + bitmapBytes);
    // The height counts the colour bitmap and the mask.
    bmp::putInfoHeader(out.data(),
        {.width = width, .height = height * 2, .bitsPerPixel = 32, .imageSize = bitmapBytes, .pixelsPerMetre = 0});
    for (std::uint32_t y = height; y-- > 0;) {
        const Colour* row = image.row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            out.push_back(blueOf(row[x]));
            out.push_back(greenOf(row[x]));
            out.push_back(redOf(row[x]));
            out.push_back(alphaOf(row[x]));
        }
    }
    for (std::uint32_t y = height; y-- > 0;) {
        const Colour* row = image.row(static_cast<int>(y));
        std::vector<std::uint8_t> mask(andStride, 0);
        for (std::uint32_t x = 0; x < width; ++x) {
            if (alphaOf(row[x]) == 0)
                mask[x / 8] = static_cast<std::uint8_t>(mask[x / 8] | (0x80u >> (x % 8)));
        }
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

} // namespace

bool hasSignature(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4 || le16(bytes.data()) != 0)
        return false;
    const std::uint16_t type = le16(bytes.data() + 2);
    return type == kTypeIcon || type == kTypeCursor;
}

std::optional<ArgbPicture> decode(ByteSource& source, int width, int height, PngDecoder decodePng)
{
    const std::optional<std::vector<Entry>> entries = readDirectory(source);
    if (!entries)
        return std::nullopt;
    const Entry& entry = choose(*entries, width, height);
    // The span is only looked at before the next read.
    if (png::hasSignature(source.read(entry.offset, 8)))
        return readPng(source, entry, decodePng);
    return decodeDib(source, entry);
}

std::vector<std::uint8_t> encode(const Surface& image)
{
    // Every entry is the image or an exact enlargement of it. The drawn size
    // comes first, for readers that take a file's first image; the 256 x 256
    // one comes next, so a PNG entry is never the last one, which some
    // desktops' readers take for a broken file.
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Image> images;
    for (const int factor : kExportedFactors) {
        // A directory entry holds sides up to 256.
        if (image.width() * factor > kSideOfZero || image.height() * factor > kSideOfZero)
            continue;
        const Surface entry = enlarged(image, factor);
        images.push_back({entry.width(), entry.height(), factor == kPngFactor ? png::encode(entry) : dibOf(entry)});
    }

    std::vector<std::uint8_t> out;
    appendLe16(out, 0);
    appendLe16(out, kTypeIcon);
    appendLe16(out, static_cast<std::uint16_t>(images.size()));
    auto offset = static_cast<std::uint32_t>(kDirectoryHeaderSize + images.size() * kEntrySize);
    for (const Image& entry : images) {
        // A side of 256 is written as 0.
        out.push_back(static_cast<std::uint8_t>(entry.width == kSideOfZero ? 0 : entry.width));
        out.push_back(static_cast<std::uint8_t>(entry.height == kSideOfZero ? 0 : entry.height));
        out.push_back(0); // colour count: not a palette image
        out.push_back(0);
        appendLe16(out, 1); // planes
        appendLe16(out, 32); // bits per pixel
        appendLe32(out, static_cast<std::uint32_t>(entry.bytes.size()));
        appendLe32(out, offset);
        offset += static_cast<std::uint32_t>(entry.bytes.size());
    }
    for (const Image& entry : images)
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    return out;
}

} // namespace tesmora::icon
