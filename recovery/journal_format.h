#pragma once

// The bytes of a journal. A journal is a file header followed by records,
// one per step; everything is little-endian.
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
//        8 a list of changed pixels (never both 4 and 8)
//     1  zero
//     8  time, unix ms
//     8  device   8 inode   8 size   8 mtime ns (zero without identity)
//     2  file name length (at most kMaxNameBytes), then the name's bytes
//     2  packed image length (at most kMaxPackedImage), then the packed image
//
// A packed image says how this step's image differs from the previous one's,
// in one of three forms (ImageForm):
//   whole    a zlib stream inflating to exactly kImageBytes: the pixels as
//            four planes (every pixel's byte 0, then byte 1, ...), which
//            deflate far better than whole pixels;
//   change   the same, of the XOR of this image with the previous one;
//   pixels   up to kMaxListedPixels entries of 6 bytes, not compressed: a
//            pixel's index (2 bytes, ascending, below kPixelCount) and its
//            XOR with the previous image (4 bytes). A stroke changes a few
//            pixels; listing them is smaller than deflating 4 KiB of
//            zeros, and far cheaper to apply.
// The first record and every kKeyInterval-th after it are whole. A reader
// stops at the first record whose frame, CRC or payload does not hold:
// everything before it is good.

#include "recovery/step.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::recovery::format {

inline constexpr std::string_view kFileMagic = "TSMJRNL\n";
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kFileHeaderSize = 16;
inline constexpr std::uint32_t kRecordMagic = 0x5453'5243; // "CRST" on disk
inline constexpr std::size_t kRecordHeaderSize = 8;
inline constexpr std::size_t kRecordTrailerSize = 4;
inline constexpr std::size_t kImageBytes = kPixelCount * 4;
// PATH_MAX; a longer name cannot be opened in one call anyway.
inline constexpr std::size_t kMaxNameBytes = 4096;
// zlib's compressBound(kImageBytes) is 4110; a little room above it.
inline constexpr std::size_t kMaxPackedImage = kImageBytes + 64;
inline constexpr std::size_t kFixedPayload = 48;
inline constexpr std::size_t kMaxPayload = kFixedPayload + kMaxNameBytes + kMaxPackedImage;
inline constexpr std::size_t kMaxRecord = kRecordHeaderSize + kMaxPayload + kRecordTrailerSize;

// How many steps may follow a whole image before the next one, bounding the
// work of bringing back any one step.
inline constexpr unsigned kKeyInterval = 64;
inline constexpr std::size_t kMaxListedPixels = 128;
inline constexpr std::size_t kListedPixelBytes = 6;

enum class ImageForm : std::uint8_t { Whole, Change, Pixels };

std::string fileHeader();

enum class HeaderCheck { Ok, NotAJournal, NewerVersion };
HeaderCheck checkFileHeader(std::string_view header);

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

// Appends one whole record to out.
void appendRecord(std::string& out, const StepInfo& info, ImageForm form, std::string_view packedImage);

// The fields of a payload; packedImage points into the payload given.
struct Payload {
    StepInfo info;
    ImageForm form = ImageForm::Whole;
    std::string_view packedImage;
};
std::optional<Payload> parsePayload(std::string_view payload);

std::uint32_t crcOfRecord(std::string_view lengthAndPayload) noexcept;

inline std::uint32_t readU32(const unsigned char* p) noexcept
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

} // namespace tesmora::recovery::format
