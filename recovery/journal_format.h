#pragma once

// The bytes of a journal. A journal is a file header followed by records,
// one per step; everything is little-endian. The layout below is spelt out
// field by field in the constants that follow it.
//
//   file header, 16 bytes:
//     8  magic "TSMJRNL\n"
//     4  format version (kFormatVersion)
//     4  CRC32 of the 12 bytes before it
//
//   record:
//     4  record magic (kRecordMagic)
//     4  payload length n, at most kMaxPayload
//     n  payload
//     4  CRC32 of the length field and the payload
//
//   payload:
//     1  step kind            1  tool, 0xFF for none
//     1  flags: 1 modified, 2 file identity present, 4 whole image,
//        8 a list of changed pixels (never both 4 and 8),
//        16 content digest present (only with 2)
//     1  zero
//     8  time, unix ms
//     8  device   8 inode   8 size   8 mtime ns (zero without identity)
//     8  content digest, only with flag 16
//     2  file name length (at most kMaxNameBytes), then the name's bytes
//     2  packed image length (at most kMaxPackedImage), then the packed image
//
// The content digest came later: a record without it has exactly the bytes
// it had before, and a journal written before it still reads.
//
#include "recovery/step.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::recovery::format {

// Where a field lies in the bytes it belongs to.
struct Field {
    std::size_t at;
    std::size_t size;
    constexpr std::size_t end() const noexcept { return at + size; }
};

inline constexpr std::string_view kFileMagic = "TSMJRNL\n";
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr Field kHeaderMagic{0, kFileMagic.size()};
inline constexpr Field kHeaderVersion{kHeaderMagic.end(), 4};
inline constexpr Field kHeaderCrc{kHeaderVersion.end(), 4}; // of every byte before it
inline constexpr std::size_t kFileHeaderSize = kHeaderCrc.end();

inline constexpr std::uint32_t kRecordMagic = 0x5453'5243; // "CRST" on disk
inline constexpr Field kRecordMagicField{0, 4};
inline constexpr Field kRecordLength{kRecordMagicField.end(), 4};
inline constexpr std::size_t kRecordHeaderSize = kRecordLength.end();
// The trailer is the CRC of the length field and the payload.
inline constexpr std::size_t kRecordTrailerSize = 4;

// The payload's fields of fixed place; the digest, the file name and the
// packed image follow at places that depend on the fields before them.
inline constexpr Field kPayloadKind{0, 1};
inline constexpr Field kPayloadTool{kPayloadKind.end(), 1};
inline constexpr Field kPayloadFlags{kPayloadTool.end(), 1};
inline constexpr Field kPayloadZero{kPayloadFlags.end(), 1};
inline constexpr Field kPayloadTime{kPayloadZero.end(), 8};
inline constexpr Field kPayloadDevice{kPayloadTime.end(), 8};
inline constexpr Field kPayloadInode{kPayloadDevice.end(), 8};
inline constexpr Field kPayloadSize{kPayloadInode.end(), 8};
inline constexpr Field kPayloadMtime{kPayloadSize.end(), 8};
inline constexpr std::size_t kDigestSize = 8;
// The length before the file name and the one before the packed image.
inline constexpr std::size_t kLengthSize = 2;

inline constexpr std::size_t kImageBytes = kPixelCount * 4;
// PATH_MAX; a longer name cannot be opened in one call anyway.
inline constexpr std::size_t kMaxNameBytes = 4096;
// zlib's compressBound(kImageBytes) is 4110; a little room above it.
inline constexpr std::size_t kMaxPackedImage = kImageBytes + 64;
// The smallest payload: no digest, an empty name, an empty image.
inline constexpr std::size_t kFixedPayload = kPayloadMtime.end() + 2 * kLengthSize;
inline constexpr std::size_t kMaxPayload = kFixedPayload + kDigestSize + kMaxNameBytes + kMaxPackedImage;
inline constexpr std::size_t kMaxRecord = kRecordHeaderSize + kMaxPayload + kRecordTrailerSize;

// Journals on disk hold these numbers: the names above must never move them.
static_assert(kFileHeaderSize == 16 && kRecordHeaderSize == 8);
static_assert(kPayloadTime.at == 4 && kPayloadDevice.at == 12 && kPayloadInode.at == 20 && kPayloadSize.at == 28 &&
    kPayloadMtime.at == 36 && kFixedPayload == 48);

// How many steps may follow a whole image before the next one, bounding the
// work of bringing back any one step.
inline constexpr unsigned kKeyInterval = 64;
inline constexpr std::size_t kMaxListedPixels = 128;
// One entry of a pixel list: the pixel's index, then its XOR.
inline constexpr Field kListedIndex{0, 2};
inline constexpr Field kListedChange{kListedIndex.end(), 4};
inline constexpr std::size_t kListedPixelBytes = kListedChange.end();

enum class ImageForm : std::uint8_t { Whole, Change, Pixels };

std::string fileHeader();

enum class HeaderCheck { Ok, NotAJournal, NewerVersion };
HeaderCheck checkFileHeader(std::string_view header);

// Whether a file's first bytes, a header's and a record header's worth, are
// those of a journal, even a damaged one: the file magic, or a record's
// magic where the first record starts. One flipped byte cannot hide both.
bool looksLikeJournal(std::string_view start) noexcept;

// Packs images one after another, each against the one before it, with a
// whole image first and then every kKeyInterval steps.
class ImagePacker {
public:
    struct Packed {
        ImageForm form = ImageForm::Whole;
        std::string bytes;
    };
    Packed pack(const Image& image);
    // Starts again with a whole image.
    void reset() noexcept { m_stepsSinceKey = kKeyInterval; }

private:
    Image m_previous{};
    unsigned m_stepsSinceKey = kKeyInterval;
};

// The image whole, or its change from previous in the smaller form.
ImagePacker::Packed packImage(const Image& image, const Image* previous);
// Applies a packed image to image: a whole one replaces it, a change is
// XORed into it. False for a stream that does not inflate to exactly
// kImageBytes or a pixel list that breaks its rules; image is then
// unspecified.
bool unpackImage(std::string_view packed, ImageForm form, Image& image);

// The image as its four byte planes: a run of changes applied to planes and
// turned into an image once costs far less than one image per change.
using Planes = std::array<unsigned char, kImageBytes>;
bool unpackPlanes(std::string_view packed, ImageForm form, Planes& planes);
Image imageOfPlanes(const Planes& planes) noexcept;

// Whether a record takes the place of the one before it: a floating piece
// moved again is still the step that lifted it. Such a record always holds
// its whole image, so a reader that applies every record in turn still
// comes to the right one.
enum class Replaces { No, TheStepBefore };

// Appends one whole record to out.
void appendRecord(std::string& out, const StepInfo& info, ImageForm form, std::string_view packedImage,
    Replaces replaces = Replaces::No);

// The fields of a payload; packedImage points into the payload given.
struct Payload {
    StepInfo info;
    ImageForm form = ImageForm::Whole;
    std::string_view packedImage;
    Replaces replaces = Replaces::No;
};
std::optional<Payload> parsePayload(std::string_view payload);

// The payload length a record header gives; nothing when the header is no
// record's or the length is beyond kMaxPayload.
std::optional<std::size_t> payloadLength(std::string_view recordHeader) noexcept;
// A whole record's payload, once its CRC holds; nothing when it does not.
std::optional<std::string_view> checkedPayload(std::string_view record) noexcept;

std::uint32_t crcOfRecord(std::string_view lengthAndPayload) noexcept;

} // namespace tesmora::recovery::format
