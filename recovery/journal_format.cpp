#include "recovery/journal_format.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tesmora::recovery {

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

void putU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFFu));
    out.push_back(static_cast<char>(v >> 8));
}

void putU32(std::string& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFFu));
}

void putU64(std::string& out, std::uint64_t v)
{
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFFu));
}

const unsigned char* bytesOf(std::string_view s) noexcept { return reinterpret_cast<const unsigned char*>(s.data()); }

std::uint64_t readU64(const unsigned char* p) noexcept
{
    return std::uint64_t{readU32(p)} | std::uint64_t{readU32(p + 4)} << 32;
}

std::uint32_t crc(std::string_view bytes) noexcept
{
    // Every caller's bytes are bounded by kMaxPayload, far below uInt's range.
    return static_cast<std::uint32_t>(crc32(0, bytesOf(bytes), static_cast<uInt>(bytes.size())));
}

void toPlanes(const Image& image, const Image* previous, Planes& planes) noexcept
{
    for (std::size_t i = 0; i < kPixelCount; ++i) {
        const Colour c = previous ? image[i] ^ (*previous)[i] : image[i];
        for (std::size_t plane = 0; plane < 4; ++plane)
            planes[plane * kPixelCount + i] = static_cast<unsigned char>(c >> (plane * 8));
    }
}

// One stream per thread, reset between images: setting up a stream costs
// more than packing a stroke's change with it.
struct Deflater {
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
    std::string header(kFileMagic);
    putU32(header, kFormatVersion);
    putU32(header, crc(header));
    return header;
}

HeaderCheck checkFileHeader(std::string_view header)
{
    if (header.size() < kFileHeaderSize || header.substr(0, kFileMagic.size()) != kFileMagic)
        return HeaderCheck::NotAJournal;
    const unsigned char* p = bytesOf(header);
    if (readU32(p + 12) != crc(header.substr(0, 12)))
        return HeaderCheck::NotAJournal;
    const std::uint32_t version = readU32(p + 8);
    if (version > kFormatVersion)
        return HeaderCheck::NewerVersion;
    return version == kFormatVersion ? HeaderCheck::Ok : HeaderCheck::NotAJournal;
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
    deflateReset(&stream);
    if (result != Z_STREAM_END)
        return {}; // cannot happen: the output has room for any input
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

bool inflated(std::string_view packed, Planes& planes)
{
    if (packed.size() > kMaxPackedImage)
        return false;
    Inflater& inflater = Inflater::forThisThread();
    if (!inflater.ready)
        return false;
    z_stream& stream = inflater.stream;
    stream.next_in = const_cast<Bytef*>(bytesOf(packed));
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

ImagePacker::Packed packImage(const Image& image, const Image* previous)
{
    if (previous) {
        std::string listed;
        for (std::size_t i = 0; i < kPixelCount && listed.size() <= kMaxListedPixels * kListedPixelBytes; ++i) {
            if (const Colour change = image[i] ^ (*previous)[i]) {
                putU16(listed, static_cast<std::uint16_t>(i));
                putU32(listed, change);
            }
        }
        if (listed.size() <= kMaxListedPixels * kListedPixelBytes)
            return {ImageForm::Pixels, std::move(listed)};
    }
    Planes planes;
    toPlanes(image, previous, planes);
    return {previous ? ImageForm::Change : ImageForm::Whole, deflated(planes)};
}

bool unpackPlanes(std::string_view packed, ImageForm form, Planes& planes)
{
    switch (form) {
    case ImageForm::Whole: return inflated(packed, planes);
    case ImageForm::Change: {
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
        const unsigned char* p = bytesOf(packed);
        std::size_t next = 0; // the lowest index the next entry may have
        for (std::size_t at = 0; at < packed.size(); at += kListedPixelBytes) {
            const std::size_t index = std::size_t{p[at]} | std::size_t{p[at + 1]} << 8;
            if (index < next || index >= kPixelCount)
                return false;
            next = index + 1;
            for (std::size_t plane = 0; plane < 4; ++plane)
                planes[plane * kPixelCount + index] ^= p[at + 2 + plane];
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
        for (std::size_t plane = 0; plane < 4; ++plane)
            c |= Colour{planes[plane * kPixelCount + i]} << (plane * 8);
        image[i] = c;
    }
    return image;
}

bool unpackImage(std::string_view packed, ImageForm form, Image& image)
{
    Planes planes;
    if (form != ImageForm::Whole)
        toPlanes(image, nullptr, planes);
    if (!unpackPlanes(packed, form, planes))
        return false;
    image = imageOfPlanes(planes);
    return true;
}

ImagePacker::Packed ImagePacker::pack(const Image& image)
{
    const bool whole = m_stepsSinceKey >= kKeyInterval;
    Packed packed = packImage(image, whole ? nullptr : &m_previous);
    m_stepsSinceKey = whole ? 1 : m_stepsSinceKey + 1;
    m_previous = image;
    return packed;
}

std::uint32_t crcOfRecord(std::string_view lengthAndPayload) noexcept { return crc(lengthAndPayload); }

void appendRecord(std::string& out, const StepInfo& info, ImageForm form, std::string_view packedImage)
{
    // Longer names cannot be opened anyway; an empty name is honest about it.
    const std::string_view name = info.fileName.size() <= kMaxNameBytes ? std::string_view(info.fileName) : "";
    const std::size_t start = out.size();
    putU32(out, kRecordMagic);
    putU32(out, static_cast<std::uint32_t>(kFixedPayload + name.size() + packedImage.size()));
    out.push_back(static_cast<char>(info.kind));
    out.push_back(static_cast<char>(info.tool ? static_cast<std::uint8_t>(*info.tool) : kNoTool));
    std::uint8_t flags = form == ImageForm::Whole ? kWhole : form == ImageForm::Pixels ? kPixels : 0;
    if (info.modified)
        flags |= kModified;
    if (info.file)
        flags |= kHasFile;
    out.push_back(static_cast<char>(flags));
    out.push_back(0);
    putU64(out, static_cast<std::uint64_t>(info.timeMs));
    const FileIdentity file = info.file.value_or(FileIdentity{});
    putU64(out, file.device);
    putU64(out, file.inode);
    putU64(out, static_cast<std::uint64_t>(file.size));
    putU64(out, static_cast<std::uint64_t>(file.mtimeNs));
    putU16(out, static_cast<std::uint16_t>(name.size()));
    out.append(name);
    putU16(out, static_cast<std::uint16_t>(packedImage.size()));
    out.append(packedImage);
    putU32(out, crc(std::string_view(out).substr(start + 4)));
}

std::optional<Payload> parsePayload(std::string_view payload)
{
    if (payload.size() < kFixedPayload || payload.size() > kMaxPayload)
        return std::nullopt;
    const unsigned char* p = bytesOf(payload);
    Payload parsed;
    if (p[0] > kLastStepKind || p[3] != 0)
        return std::nullopt;
    parsed.info.kind = static_cast<StepKind>(p[0]);
    if (p[1] != kNoTool) {
        if (p[1] > static_cast<std::uint8_t>(Tool::spoite))
            return std::nullopt;
        parsed.info.tool = static_cast<Tool>(p[1]);
    }
    const std::uint8_t flags = p[2];
    if ((flags & ~(kModified | kHasFile | kWhole | kPixels)) != 0 || (flags & (kWhole | kPixels)) == (kWhole | kPixels))
        return std::nullopt;
    parsed.info.modified = (flags & kModified) != 0;
    parsed.form = flags & kWhole ? ImageForm::Whole : flags & kPixels ? ImageForm::Pixels : ImageForm::Change;
    parsed.info.timeMs = static_cast<std::int64_t>(readU64(p + 4));
    if (flags & kHasFile) {
        parsed.info.file = FileIdentity{readU64(p + 12), readU64(p + 20), static_cast<std::int64_t>(readU64(p + 28)),
            static_cast<std::int64_t>(readU64(p + 36))};
    }
    std::size_t at = 44;
    const std::size_t nameLength = std::size_t{p[at]} | std::size_t{p[at + 1]} << 8;
    at += 2;
    if (nameLength > kMaxNameBytes || payload.size() < at + nameLength + 2)
        return std::nullopt;
    parsed.info.fileName.assign(payload.substr(at, nameLength));
    at += nameLength;
    const std::size_t imageLength = std::size_t{p[at]} | std::size_t{p[at + 1]} << 8;
    at += 2;
    if (imageLength > kMaxPackedImage || payload.size() != at + imageLength)
        return std::nullopt;
    parsed.packedImage = payload.substr(at, imageLength);
    return parsed;
}

} // namespace tesmora::recovery::format
