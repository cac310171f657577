/*
 * Turns steps into journal records and back. On the way out an image is packed whole or as its
 * difference from the one before, and appendRecord wraps it with the step's info, a length and a
 * CRC. On the way in payloadLength, checkedPayload and parsePayload each check a further layer,
 * and the unpack functions apply the image to the one before it, so changes must be applied in
 * order from a whole image on. The zlib streams are kept per thread and reset after each use, so
 * one image's result does not depend on the last.
 */
#include "recovery/journal_format.h"

#include "core/byte_order.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tesmora::recovery {

// This is wall-clock time, which can be set back, so a later step may carry an earlier time.
std::int64_t nowUnixMs() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tesmora::recovery

namespace tesmora::recovery::format {

namespace {

constexpr std::uint8_t kNoTool = 0xFF;
constexpr std::uint8_t kModified = 1;
constexpr std::uint8_t kHasFile = 2;
constexpr std::uint8_t kWhole = 4;
constexpr std::uint8_t kPixels = 8;
constexpr std::uint8_t kHasDigest = 16;
// Valid only together with kWhole: appendRecord leaves it out otherwise, and parsePayload rejects
// it alone.
constexpr std::uint8_t kReplaces = 32;

std::uint32_t crc(std::string_view bytes) noexcept
{
    // Every caller's bytes are bounded by kMaxPayload, far below uInt's range.
    return static_cast<std::uint32_t>(crc32(0, bytesOf(bytes).data(), static_cast<uInt>(bytes.size())));
}

// Puts bytes of equal weight side by side, which deflates better than whole pixels in turn. With
// previous, pixels that did not change become zeros in all four planes.
void toPlanes(const Image& image, const Image* previous, Planes& planes) noexcept
{
    for (std::size_t i = 0; i < kPixelCount; ++i) {
        const Colour c = previous ? image[i] ^ (*previous)[i] : image[i];
        // A value of 0x11223344 at pixel i puts 0x44 in plane 0, 0x33 in plane 1, 0x22 in plane 2
        // and 0x11 in plane 3, each at offset i.
        for (std::size_t plane = 0; plane < 4; ++plane)
            planes[plane * kPixelCount + i] = static_cast<unsigned char>(c >> (plane * 8));
    }
}

// One stream per thread, reset between images: setting up a stream costs
// more than packing a stroke's change with it.
struct Deflater {
    // Zeroed before the init call, since null allocator fields make zlib use its own.
    z_stream stream{};
    bool ready = false;
    Deflater()
    {
        // Level 1: a stroke's change is nearly all zeros, where more effort
        // gains little and costs the UI thread on every step. A window of
        // 4 KiB covers the whole image; a smaller hash suits so little input.
        ready = deflateInit2(&stream, 1, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    static Deflater& forThisThread()
    {
        thread_local Deflater deflater;
        return deflater;
    }
};

// The reading side of the same arrangement. inflateInit allows the largest window, so it takes the
// 4 KiB window streams that Deflater writes.
struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit(&stream) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    static Inflater& forThisThread()
    {
        thread_local Inflater inflater;
        return inflater;
    }
};

} // namespace

std::string fileHeader()
{
    std::string header(kFileHeaderSize, '\0');
    header.replace(kHeaderMagic.at, kHeaderMagic.size, kFileMagic);
    auto* p = reinterpret_cast<std::uint8_t*>(header.data());
    putLe32(p + kHeaderVersion.at, kFormatVersion);
    // Written last, because it covers the magic and the version already in place.
    putLe32(p + kHeaderCrc.at, crc(std::string_view(header).substr(0, kHeaderCrc.at)));
    return header;
}

HeaderCheck checkFileHeader(std::string_view header)
{
    if (header.size() < kFileHeaderSize || header.substr(kHeaderMagic.at, kHeaderMagic.size) != kFileMagic)
        return HeaderCheck::NotAJournal;
    // The CRC is checked before the version is looked at, so a damaged version number is not
    // reported as a newer format.
    if (le32(header, kHeaderCrc.at) != crc(header.substr(0, kHeaderCrc.at)))
        return HeaderCheck::NotAJournal;
    const std::uint32_t version = le32(header, kHeaderVersion.at);
    if (version > kFormatVersion)
        return HeaderCheck::NewerVersion;
    return version == kFormatVersion ? HeaderCheck::Ok : HeaderCheck::NotAJournal;
}

// Short input is fine: substr from 0 just yields less, and the record's magic is read only when at
// least 20 bytes are there, 16 of file header and 4 of magic.
bool looksLikeJournal(std::string_view start) noexcept
{
    constexpr std::size_t firstRecordMagic = kFileHeaderSize + kRecordMagicField.at;
    return start.substr(kHeaderMagic.at, kHeaderMagic.size) == kFileMagic ||
        (start.size() >= firstRecordMagic + kRecordMagicField.size && le32(start, firstRecordMagic) == kRecordMagic);
}

namespace {

std::string deflated(const Planes& planes)
{
    Deflater& deflater = Deflater::forThisThread();
    if (!deflater.ready)
        return {}; // out of memory; the reader ends the journal at this step
    z_stream& stream = deflater.stream;
    std::array<Bytef, kMaxPackedImage> out;
    stream.next_in = const_cast<Bytef*>(planes.data());
    stream.avail_in = static_cast<uInt>(kImageBytes);
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t length = out.size() - stream.avail_out;
    // Reset before the result is looked at, so a failed image does not leave this thread's stream
    // half finished for the next one.
    deflateReset(&stream);
    if (result != Z_STREAM_END)
        return {}; // cannot happen: the output has room for any input
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Fills planes directly, so on false they may be partly overwritten. Bytes left over after the end
// of the stream also count as failure.
bool inflated(std::string_view packed, Planes& planes)
{
    if (packed.size() > kMaxPackedImage)
        return false;
    Inflater& inflater = Inflater::forThisThread();
    if (!inflater.ready)
        return false;
    z_stream& stream = inflater.stream;
    stream.next_in = const_cast<Bytef*>(bytesOf(packed).data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = planes.data();
    stream.avail_out = static_cast<uInt>(kImageBytes);
    const int result = inflate(&stream, Z_FINISH);
    // Exactly kImageBytes and the stream's end: a stream that would inflate
    // further has no room to and ends in Z_BUF_ERROR.
    const bool whole = result == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
    inflateReset(&stream);
    return whole;
}

} // namespace

// Lists the changed pixels when there are at most kMaxListedPixels of them, at 6 bytes each, and
// deflates the planes otherwise. An image equal to previous gives an empty list, which unpacks as
// no change.
ImagePacker::Packed packImage(const Image& image, const Image* previous)
{
    if (previous) {
        std::string listed;
        // The loop gives up once the list passes 128 * 6 = 768 bytes, that is at the 129th changed
        // pixel; the size test after it then sends the image to deflate.
        for (std::size_t i = 0; i < kPixelCount && listed.size() <= kMaxListedPixels * kListedPixelBytes; ++i) {
            if (const Colour change = image[i] ^ (*previous)[i]) {
                appendLe16(listed, static_cast<std::uint16_t>(i));
                appendLe32(listed, change);
            }
        }
        if (listed.size() <= kMaxListedPixels * kListedPixelBytes)
            return {ImageForm::Pixels, std::move(listed)};
    }
    Planes planes;
    toPlanes(image, previous, planes);
    return {previous ? ImageForm::Change : ImageForm::Whole, deflated(planes)};
}

// For Change and Pixels, planes must hold the image of the step before; for Whole their old
// content does not matter.
bool unpackPlanes(std::string_view packed, ImageForm form, Planes& planes)
{
    switch (form) {
    case ImageForm::Whole: return inflated(packed, planes);
    case ImageForm::Change: {
        // Inflated into a buffer of its own, because the old planes are still needed for the XOR.
        Planes change;
        if (!inflated(packed, change))
            return false;
        for (std::size_t i = 0; i < kImageBytes; ++i)
            planes[i] ^= change[i];
        return true;
    }
    case ImageForm::Pixels: {
        if (packed.size() % kListedPixelBytes != 0 || packed.size() > kMaxListedPixels * kListedPixelBytes)
            return false;
        const std::span<const std::uint8_t> p = bytesOf(packed);
        std::size_t next = 0; // the lowest index the next entry may have
        for (std::size_t at = 0; at < packed.size(); at += kListedPixelBytes) {
            const std::size_t index = le16(p, at + kListedIndex.at);
            // Indices must rise strictly, as packImage writes them. After an entry for pixel 5,
            // next is 6, so a second 5 is refused; applied twice, its XOR could undo itself. The
            // upper bound keeps the writes below inside planes.
            if (index < next || index >= kPixelCount)
                return false;
            next = index + 1;
            // The change's bytes, least significant first, are the planes'.
            for (std::size_t plane = 0; plane < kListedChange.size; ++plane)
                planes[plane * kPixelCount + index] ^= p[at + kListedChange.at + plane];
        }
        return true;
    }
    }
    return false;
}

Image imageOfPlanes(const Planes& planes) noexcept
{
    Image image;
    for (std::size_t i = 0; i < kPixelCount; ++i) {
        Colour c = 0;
        // Widened to Colour before the shift, so the top plane's byte is not shifted as a signed
        // int.
        for (std::size_t plane = 0; plane < 4; ++plane)
            c |= Colour{planes[plane * kPixelCount + i]} << (plane * 8);
        image[i] = c;
    }
    return image;
}

bool unpackImage(std::string_view packed, ImageForm form, Image& image)
{
    Planes planes;
    // A whole image overwrites every plane, so only the other forms need the old image laid out
    // first.
    if (form != ImageForm::Whole)
        toPlanes(image, nullptr, planes);
    if (!unpackPlanes(packed, form, planes))
        return false;
    image = imageOfPlanes(planes);
    return true;
}

ImagePacker::Packed ImagePacker::pack(const Image& image)
{
    // The counter starts at kKeyInterval, so the first image is whole and sets it to 1. With an
    // interval of 64, steps 2 to 64 are changes and step 65 is whole again.
    const bool whole = m_stepsSinceKey >= kKeyInterval;
    Packed packed = packImage(image, whole ? nullptr : &m_previous);
    m_stepsSinceKey = whole ? 1 : m_stepsSinceKey + 1;
    // Replaced only after packing, which still reads the old image.
    m_previous = image;
    return packed;
}

std::uint32_t crcOfRecord(std::string_view lengthAndPayload) noexcept { return crc(lengthAndPayload); }

std::optional<std::size_t> payloadLength(std::string_view recordHeader) noexcept
{
    if (recordHeader.size() < kRecordHeaderSize || le32(recordHeader, kRecordMagicField.at) != kRecordMagic)
        return std::nullopt;
    // A damaged length cannot ask a reader for more than kMaxPayload bytes.
    const std::size_t length = le32(recordHeader, kRecordLength.at);
    if (length > kMaxPayload)
        return std::nullopt;
    return length;
}

// The trailer is found from the end of record, so the caller must pass exactly one record. For 70
// bytes the trailer is at 66, the CRC covers bytes 4 to 65 and the payload is bytes 8 to 65. The
// magic lies outside the CRC; payloadLength checks it.
std::optional<std::string_view> checkedPayload(std::string_view record) noexcept
{
    if (record.size() < kRecordHeaderSize + kRecordTrailerSize)
        return std::nullopt;
    const std::size_t trailer = record.size() - kRecordTrailerSize;
    if (crc(record.substr(kRecordLength.at, trailer - kRecordLength.at)) != le32(record, trailer))
        return std::nullopt;
    return record.substr(kRecordHeaderSize, trailer - kRecordHeaderSize);
}

// Out may already hold other records, and this one goes after them. The packed image must fit
// kMaxPackedImage, as the results of packImage do, or parsePayload will refuse the record.
void appendRecord(
    std::string& out, const StepInfo& info, ImageForm form, std::string_view packedImage, Replaces replaces)
{
    // Longer names cannot be opened anyway; an empty name is honest about it.
    const std::string_view name = info.fileName.size() <= kMaxNameBytes ? std::string_view(info.fileName) : "";
    const FileIdentity file = info.file.value_or(FileIdentity{});
    std::uint8_t flags = form == ImageForm::Whole ? kWhole : form == ImageForm::Pixels ? kPixels : 0;
    if (info.modified)
        flags |= kModified;
    if (info.file)
        flags |= kHasFile;
    // A digest without an identity would be rejected on reading, so it is written only along with
    // one.
    if (info.file && file.contentDigest)
        flags |= kHasDigest;
    if (replaces == Replaces::TheStepBefore && form == ImageForm::Whole)
        flags |= kReplaces;
    const std::size_t digestSize = flags & kHasDigest ? kDigestSize : 0;

    const std::size_t start = out.size();
    std::array<std::uint8_t, kRecordHeaderSize> header;
    putLe32(header.data() + kRecordMagicField.at, kRecordMagic);
    // The fixed part of 48 already counts both length fields: with no digest, a 10-byte name and a
    // 6-byte image the length is 64.
    putLe32(header.data() + kRecordLength.at,
        static_cast<std::uint32_t>(kFixedPayload + digestSize + name.size() + packedImage.size()));
    out.append(header.begin(), header.end());

    std::array<std::uint8_t, kPayloadMtime.end()> fixed{}; // the zero field stays zero
    fixed[kPayloadKind.at] = static_cast<std::uint8_t>(info.kind);
    fixed[kPayloadTool.at] = info.tool ? static_cast<std::uint8_t>(*info.tool) : kNoTool;
    fixed[kPayloadFlags.at] = flags;
    putLe64(fixed.data() + kPayloadTime.at, static_cast<std::uint64_t>(info.timeMs));
    putLe64(fixed.data() + kPayloadDevice.at, file.device);
    putLe64(fixed.data() + kPayloadInode.at, file.inode);
    putLe64(fixed.data() + kPayloadSize.at, static_cast<std::uint64_t>(file.size));
    putLe64(fixed.data() + kPayloadMtime.at, static_cast<std::uint64_t>(file.mtimeNs));
    out.append(fixed.begin(), fixed.end());
    if (digestSize != 0)
        appendLe64(out, *file.contentDigest);
    appendLe16Prefixed(out, name);
    appendLe16Prefixed(out, packedImage);
    // Taken once everything else is in place, and from this record's length field on, so neither
    // the magic nor earlier records in out are covered.
    appendLe32(out, crc(std::string_view(out).substr(start + kRecordLength.at)));
}

// Accepts a payload only if every part is in range and the parts fill it exactly.
std::optional<Payload> parsePayload(std::string_view payload)
{
    if (payload.size() < kFixedPayload || payload.size() > kMaxPayload)
        return std::nullopt;
    const std::span<const std::uint8_t> p = bytesOf(payload);
    Payload parsed;
    // Kind and tool are range-checked before their casts, so a bad byte does not become an enum
    // value without a name.
    if (p[kPayloadKind.at] > kLastStepKind || p[kPayloadZero.at] != 0)
        return std::nullopt;
    parsed.info.kind = static_cast<StepKind>(p[kPayloadKind.at]);
    if (const std::uint8_t tool = p[kPayloadTool.at]; tool != kNoTool) {
        if (tool > static_cast<std::uint8_t>(kLastTool))
            return std::nullopt;
        parsed.info.tool = static_cast<Tool>(tool);
    }
    const std::uint8_t flags = p[kPayloadFlags.at];
    // Refuses unknown bits, an image both whole and listed, a digest without an identity, and a
    // replacing step whose image is not whole.
    if ((flags & ~(kModified | kHasFile | kWhole | kPixels | kHasDigest | kReplaces)) != 0 ||
        (flags & (kWhole | kPixels)) == (kWhole | kPixels) || (flags & (kHasFile | kHasDigest)) == kHasDigest ||
        (flags & (kReplaces | kWhole)) == kReplaces)
        return std::nullopt;
    parsed.info.modified = (flags & kModified) != 0;
    parsed.replaces = (flags & kReplaces) != 0 ? Replaces::TheStepBefore : Replaces::No;
    parsed.form = flags & kWhole ? ImageForm::Whole : flags & kPixels ? ImageForm::Pixels : ImageForm::Change;
    parsed.info.timeMs = static_cast<std::int64_t>(le64(p, kPayloadTime.at));
    std::size_t at = kPayloadMtime.end();
    // Without this flag the identity bytes are skipped, whatever they hold.
    if (flags & kHasFile) {
        FileIdentity& file = parsed.info.file.emplace();
        file.device = le64(p, kPayloadDevice.at);
        file.inode = le64(p, kPayloadInode.at);
        file.size = static_cast<std::int64_t>(le64(p, kPayloadSize.at));
        file.mtimeNs = static_cast<std::int64_t>(le64(p, kPayloadMtime.at));
        if (flags & kHasDigest) {
            // The first size test covers only the 48 bytes without a digest; a 50-byte payload
            // that claims one stops here, before the read.
            if (payload.size() < kFixedPayload + kDigestSize)
                return std::nullopt;
            file.contentDigest = le64(p, at);
            at += kDigestSize;
        }
    }
    const std::optional<std::string_view> name = le16Prefixed(payload, at);
    if (!name || name->size() > kMaxNameBytes)
        return std::nullopt;
    parsed.info.fileName.assign(*name);
    const std::optional<std::string_view> image = le16Prefixed(payload, at);
    // By now at stands past the packed image, so comparing it with the size refuses leftover
    // bytes.
    if (!image || image->size() > kMaxPackedImage || at != payload.size())
        return std::nullopt;
    parsed.packedImage = *image;
    return parsed;
}

} // namespace tesmora::recovery::format
