#include "formats/bmp_header.h"

#include "core/byte_order.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tesmora::bmp {

namespace {

// The most bytes the headers take: the file header, the longest info header
// and the four masks that may follow a 40-byte one.
constexpr std::size_t kHeadersMax = FileHeader::kSize + InfoHeader::kV5Size + 16;

constexpr std::uint32_t kProfileEmbedded = 0x4D424544; // "MBED"

// An ICC profile: a 128-byte header, the number of tags, then a table of
// tags (signature, offset, size). An XYZ tag holds its type, four reserved
// bytes and X, Y and Z as signed 16.16 fixed point.
constexpr std::size_t kIccTagCount = 128;
constexpr std::size_t kIccTagTable = 132;
constexpr std::size_t kIccTagEntrySize = 12;
constexpr std::size_t kIccTagOffset = 4;
constexpr std::size_t kXyzValues = 8;
constexpr std::size_t kXyzTagSize = 20;

// An embedded ICC profile can give the stored channels other primaries than
// their names say. We do not colour-manage, but we do honour the channel
// assignment: each stored channel is taken as the sRGB primary nearest to the
// profile's colourant for it. Tone curves and gamut differences are left
// alone; they shift shades, a swapped channel changes the picture.
std::array<int, 3> primariesFromProfile(std::span<const std::uint8_t> p)
{
    constexpr std::array<int, 3> identity{0, 1, 2};
    if (p.size() < kIccTagTable)
        return identity;
    const std::size_t tags = std::min<std::size_t>(be32(p, kIccTagCount), (p.size() - kIccTagTable) / kIccTagEntrySize);
    constexpr std::array<const char*, 3> names{"rXYZ", "gXYZ", "bXYZ"};
    // sRGB's primaries adapted to D50, the profile connection space, as xy.
    constexpr std::array<std::array<double, 2>, 3> srgb{{{0.6484, 0.3309}, {0.3212, 0.5978}, {0.1559, 0.0660}}};
    std::array<int, 3> primaryOf{-1, -1, -1};
    for (std::size_t t = 0; t < tags; ++t) {
        const std::size_t entry = kIccTagTable + kIccTagEntrySize * t;
        const std::size_t at = be32(p, entry + kIccTagOffset);
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::memcmp(p.data() + entry, names[c], 4) != 0 || !fits(p, at, kXyzTagSize) ||
                std::memcmp(p.data() + at, "XYZ ", 4) != 0)
                continue;
            std::array<double, 3> xyz{};
            for (std::size_t i = 0; i < 3; ++i)
                xyz[i] = static_cast<std::int32_t>(be32(p, at + kXyzValues + 4 * i)) / 65536.0;
            const double sum = xyz[0] + xyz[1] + xyz[2];
            if (!(sum > 0.0))
                return identity;
            double best = 0.0;
            for (std::size_t k = 0; k < 3; ++k) {
                const double dx = xyz[0] / sum - srgb[k][0];
                const double dy = xyz[1] / sum - srgb[k][1];
                if (primaryOf[c] < 0 || dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    primaryOf[c] = static_cast<int>(k);
                }
            }
        }
    }
    std::array<int, 3> sorted = primaryOf;
    std::sort(sorted.begin(), sorted.end());
    return sorted == identity ? primaryOf : identity;
}

enum class Version { Core, Windows, Os2 };

// The header sizes OS/2 2.x writes: its 64-byte header cut after any field.
bool isOs2InfoSize(std::uint32_t size)
{
    constexpr std::array<std::uint32_t, 15> sizes{16, 20, 24, 28, 32, 36, 40, 42, 44, 46, 48, 52, 56, 60, 64};
    return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

std::optional<Version> versionOf(std::uint32_t infoSize)
{
    if (infoSize == CoreHeader::kSize)
        return Version::Core;
    // 40, 52 and 56 bytes are Windows' BITMAPINFOHEADER with none, three or
    // four masks; OS/2 writes those sizes too, with the same leading fields.
    if (infoSize == InfoHeader::kSize || infoSize == InfoHeader::kV2Size || infoSize == InfoHeader::kV3Size ||
        infoSize == InfoHeader::kV4Size || infoSize == InfoHeader::kV5Size)
        return Version::Windows;
    if (isOs2InfoSize(infoSize))
        return Version::Os2;
    return std::nullopt;
}

// The info header's fields, whichever its version; those it does not have
// are zero.
struct InfoFields {
    Version version = Version::Windows;
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned planes = 0;
    unsigned bitsPerPixel = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t colourSpace = 0;
    std::uint32_t profileOffset = 0;
    std::uint32_t profileSize = 0;
};

InfoFields readInfoHeader(std::span<const std::uint8_t> info, Version version)
{
    InfoFields f;
    f.version = version;
    f.size = static_cast<std::uint32_t>(info.size());
    if (version == Version::Core) {
        f.width = le16(info, CoreHeader::kWidth);
        f.height = le16(info, CoreHeader::kHeight);
        f.planes = le16(info, CoreHeader::kPlanes);
        f.bitsPerPixel = le16(info, CoreHeader::kBitsPerPixel);
        return f;
    }
    // OS/2 2.x headers may stop after any field; the missing ones are zero.
    const auto field32 = [&](std::size_t at) -> std::uint32_t { return at + 4 <= info.size() ? le32(info, at) : 0u; };
    f.width = static_cast<std::int32_t>(le32(info, InfoHeader::kWidth));
    f.height = static_cast<std::int32_t>(le32(info, InfoHeader::kHeight));
    f.planes = le16(info, InfoHeader::kPlanes);
    f.bitsPerPixel = le16(info, InfoHeader::kBitsPerPixel);
    f.compression = field32(InfoHeader::kCompression);
    f.imageSize = field32(InfoHeader::kImageSize);
    f.coloursUsed = field32(InfoHeader::kColoursUsed);
    f.colourSpace = field32(InfoHeader::kColourSpace);
    f.profileOffset = field32(InfoHeader::kProfileOffset);
    f.profileSize = field32(InfoHeader::kProfileSize);
    return f;
}

Result takeDimensions(const InfoFields& f, Header& h)
{
    std::int64_t height = f.height;
    if (f.width <= 0 || height == 0)
        return Result::BadHeader;
    h.topDown = height < 0;
    if (height < 0)
        height = -height; // exact in 64 bits, even for INT_MIN
    if (f.width > kMaxSide || height > kMaxSide)
        return Result::TooLarge;
    h.width = static_cast<int>(f.width);
    h.height = static_cast<int>(height);
    if (f.planes != 1)
        return Result::BadHeader;
    return Result::Ok;
}

Result takeCompression(const InfoFields& f, Header& h)
{
    // OS/2 numbers its compressions differently from Windows from 3 on. A
    // 40-byte header does not say whose it is, so the bit depth decides:
    // Windows' bit fields need 16 or 32 bits and its JPEG none.
    const bool os2 = f.version == Version::Os2;
    const unsigned bits = f.bitsPerPixel;
    if (os2 && f.compression > kBiJpeg)
        return Result::Unsupported;
    switch (f.compression) {
    case kBiRgb: h.compression = Compression::None; break;
    case kBiRle8: h.compression = Compression::Rle8; break;
    case kBiRle4: h.compression = Compression::Rle4; break;
    case kBiBitfields: h.compression = (os2 || bits == 1) ? Compression::Huffman1D : Compression::Bitfields; break;
    case kBiJpeg: h.compression = (os2 || bits == 24) ? Compression::Rle24 : Compression::Jpeg; break;
    case kBiPng: h.compression = Compression::Png; break;
    case kBiAlphaBitfields: h.compression = Compression::Bitfields; break; // alpha is ignored
    default: return Result::Unsupported;
    }

    bool depthFits = false;
    switch (h.compression) {
    case Compression::None:
        depthFits =
            bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
        break;
    case Compression::Rle8: depthFits = bits == 8; break;
    case Compression::Rle4: depthFits = bits == 4; break;
    case Compression::Bitfields: depthFits = bits == 16 || bits == 32; break;
    case Compression::Huffman1D: depthFits = bits == 1; break;
    case Compression::Rle24: depthFits = bits == 24; break;
    case Compression::Jpeg:
    case Compression::Png: depthFits = true; break;
    }
    if (!depthFits)
        return Result::BadHeader;
    h.bitsPerPixel = static_cast<int>(bits);
    return Result::Ok;
}

// Bit fields follow a 40-byte header as three masks (four for
// BI_ALPHABITFIELDS); longer headers hold them inside. Sets how many bytes
// of masks follow the header.
Result readMasks(std::span<const std::uint8_t> d, const InfoFields& f, Header& h, std::size_t& masksAfterHeader)
{
    masksAfterHeader = 0;
    if (h.compression == Compression::Bitfields) {
        const std::size_t at = FileHeader::kSize + InfoHeader::kMasks;
        if (f.size == InfoHeader::kSize)
            masksAfterHeader = f.compression == kBiAlphaBitfields ? 16 : 12;
        if (!fits(d, at, 12))
            return Result::BadHeader;
        h.masks = {le32(d, at), le32(d, at + 4), le32(d, at + 8)};
    } else if (h.bitsPerPixel == 16) {
        h.masks = {0x7C00u, 0x03E0u, 0x001Fu};
    } else if (h.bitsPerPixel == 32) {
        h.masks = {0xFF0000u, 0xFF00u, 0xFFu};
    }
    return Result::Ok;
}

// The pixel data starts after the headers and the palette, inside the file,
// and runs to its end; a PNG or JPEG payload may say it is shorter.
Result locatePixels(
    std::uint32_t pixelOffset, std::size_t paletteOffset, std::uint64_t fileSize, const InfoFields& f, Header& h)
{
    if (pixelOffset < paletteOffset || pixelOffset >= fileSize)
        return Result::BadHeader;
    h.pixelOffset = pixelOffset;
    h.payloadSize = fileSize - pixelOffset;
    if ((h.compression == Compression::Jpeg || h.compression == Compression::Png) && f.imageSize != 0)
        h.payloadSize = std::min<std::uint64_t>(h.payloadSize, f.imageSize);
    return Result::Ok;
}

// A V5 header may carry a colour profile, at an offset from the start of the
// info header.
void readProfile(ByteSource& source, std::uint64_t fileSize, const InfoFields& f, Header& h)
{
    if (f.size != InfoHeader::kV5Size || f.colourSpace != kProfileEmbedded)
        return;
    const std::uint64_t at = std::uint64_t{f.profileOffset} + FileHeader::kSize;
    if (at <= fileSize && f.profileSize <= fileSize - at && f.profileSize <= kMaxProfileBytes)
        h.primaryOf = primariesFromProfile(source.read(at, f.profileSize));
}

// Only palette pictures need the palette. Its declared length is clipped
// to the bytes before the pixels, which is also how OS/2 1.x files, with
// no count of their own, say they hold fewer than 2^bits entries.
void readPalette(ByteSource& source, std::size_t paletteOffset, const InfoFields& f, Header& h)
{
    h.palette.fill(clBlack);
    const bool paletted =
        h.bitsPerPixel <= 8 && h.compression != Compression::Jpeg && h.compression != Compression::Png;
    if (!paletted)
        return;
    const std::size_t entrySize = f.version == Version::Core ? 3 : 4;
    const std::size_t full = std::size_t{1} << h.bitsPerPixel;
    std::size_t count = f.coloursUsed == 0 ? full : std::min<std::size_t>(f.coloursUsed, full);
    count = std::min<std::size_t>(count, (h.pixelOffset - paletteOffset) / entrySize);
    const std::span<const std::uint8_t> entries = source.read(paletteOffset, count * entrySize);
    for (std::size_t i = 0; i < entries.size() / entrySize; ++i) {
        const std::size_t at = i * entrySize;
        h.palette[i] = fromBgr(entries[at], entries[at + 1], entries[at + 2]);
    }
}

} // namespace

Result parseHeader(ByteSource& source, Header& h)
{
    std::array<std::uint8_t, kHeadersMax> bytes{};
    const std::span<const std::uint8_t> head = source.read(0, bytes.size());
    std::copy(head.begin(), head.end(), bytes.begin());
    const std::span<const std::uint8_t> d(bytes.data(), head.size());
    const std::uint64_t fileSize = source.size();

    if (d.size() < 2 || d[FileHeader::kSignature] != 'B' || d[FileHeader::kSignature + 1] != 'M')
        return Result::NotBmp;
    if (!fits(d, 0, FileHeader::kSize + 4))
        return Result::BadHeader;
    const std::uint32_t pixelOffset = le32(d, FileHeader::kPixelOffset);
    const std::uint32_t infoSize = le32(d, FileHeader::kSize + InfoHeader::kHeaderSize);

    const std::optional<Version> version = versionOf(infoSize);
    if (!version || !fits(d, FileHeader::kSize, infoSize))
        return Result::BadHeader;
    const InfoFields info = readInfoHeader(d.subspan(FileHeader::kSize, infoSize), *version);

    if (const Result r = takeDimensions(info, h); r != Result::Ok)
        return r;
    if (const Result r = takeCompression(info, h); r != Result::Ok)
        return r;
    std::size_t masksAfterHeader = 0;
    if (const Result r = readMasks(d, info, h, masksAfterHeader); r != Result::Ok)
        return r;
    const std::size_t paletteOffset = FileHeader::kSize + infoSize + masksAfterHeader;
    if (const Result r = locatePixels(pixelOffset, paletteOffset, fileSize, info, h); r != Result::Ok)
        return r;
    readProfile(source, fileSize, info, h);
    readPalette(source, paletteOffset, info, h);
    return Result::Ok;
}

} // namespace tesmora::bmp
