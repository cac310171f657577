#pragma once

#include "core/byte_source.h"
#include "core/colour.h"
#include "surface/rescale.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tesmora::bmp {

// Largest side we accept; real pictures stay far below it.
constexpr int kMaxSide = 16384;

// Largest PNG or JPEG payload, in pixels, that we hand to an embedded decoder.
// Unlike our own streaming decoders, those build the whole picture in memory,
// at up to 8 bytes a pixel (16-bit RGBA) and again at 4 while converting
// formats, so this keeps a small file from making the editor hold more than
// 48 MiB of picture.
constexpr std::int64_t kMaxEmbeddedPixels = std::int64_t{4} * 1024 * 1024;

// Largest PNG or JPEG payload we hold in memory for an embedded decoder. A
// picture of kMaxEmbeddedPixels needs less even stored uncompressed at
// 8 bytes a pixel (16-bit RGBA), with room for the format's framing.
constexpr std::int64_t kMaxEmbeddedBytes = kMaxEmbeddedPixels * 8 + 1024 * 1024;

// Largest embedded colour profile we read. The only profiles we take
// anything from, matrix profiles, are a few KiB; a larger one is ignored.
constexpr std::uint32_t kMaxProfileBytes = 1024 * 1024;

// Receives a decoded picture one row at a time (0 = top row), every row
// exactly once, in whatever order the file stores them.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Called once, before any row. Returning false abandons the decode
    // (the caller could not take a picture that size).
    virtual bool begin(int width, int height) = 0;
    virtual void row(int y, std::span<const Colour> pixels) = 0;
};

// Decodes a compressed payload the BMP carries whole (PNG or JPEG). The plain
// reader has none; the application plugs in the toolkit's decoders.
// Returns false when the payload cannot be decoded. The reader has already
// checked the size the payload declares against kMaxSide and
// kMaxEmbeddedPixels, and it checks what the decoder passes on to the sink.
using EmbeddedDecoder = std::function<bool(std::span<const std::uint8_t> payload, RowSink& sink)>;

// Why a decode failed. The editor shows one message for all of them; tests
// use them to tell a deliberate refusal from an accidental one.
enum class Result {
    Ok,
    NotBmp, // no "BM" signature
    BadHeader, // header fields that contradict each other or the file
    TooLarge, // a side beyond kMaxSide, or a payload beyond kMaxEmbeddedPixels or kMaxEmbeddedBytes
    Unsupported, // an unknown compression, or a PNG/JPEG payload with no decoder
    BadPayload, // a PNG/JPEG payload that is malformed or fails to decode
    Declined, // the sink's begin() refused the picture
};

// Decodes a BMP. Returns false for anything that is not a BMP this reader
// can decode. The pixels are read front to back, a row or a window at a
// time, so a file costs no more memory than its headers, its colour profile,
// a row and (for a PNG or JPEG payload) the payload.
//
// Pixels the file does not supply (skipped by an RLE delta or end-of-line,
// or missing from a truncated file) read as pixel value 0: palette entry 0
// for palette pictures, black otherwise. Palette indices past the end of
// the palette read as black. Alpha channels are ignored.
// After a failure the sink may have received begin() and some rows; discard
// them.
bool decode(ByteSource& source, RowSink& sink, const EmbeddedDecoder& embedded = {});
bool decode(std::span<const std::uint8_t> data, RowSink& sink, const EmbeddedDecoder& embedded = {});

// decode() with the reason for a failure.
Result decodeDetailed(ByteSource& source, RowSink& sink, const EmbeddedDecoder& embedded = {});
Result decodeDetailed(std::span<const std::uint8_t> data, RowSink& sink, const EmbeddedDecoder& embedded = {});

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels; // row-major, top row first
};

// Largest picture decodeImage() holds whole: 64 MiB of pixels.
constexpr std::int64_t kMaxImagePixels = std::int64_t{4096} * 4096;

// Whole-picture convenience for small files and tests. Refuses pictures of
// more than maxPixels pixels rather than allocate them.
std::optional<Image> decodeImage(
    ByteSource& source, const EmbeddedDecoder& embedded = {}, std::int64_t maxPixels = kMaxImagePixels);
std::optional<Image> decodeImage(
    std::span<const std::uint8_t> data, const EmbeddedDecoder& embedded = {}, std::int64_t maxPixels = kMaxImagePixels);

// Decodes and fits the picture into width x height with StretchFitter,
// holding no more than a row of the source at a time.
std::optional<std::vector<Colour>> decodeFitted(
    ByteSource& source, int width, int height, const EmbeddedDecoder& embedded = {});
std::optional<std::vector<Colour>> decodeFitted(
    std::span<const std::uint8_t> data, int width, int height, const EmbeddedDecoder& embedded = {});

// A 24-bit, bottom-up BMP with a 40-byte header: the form every reader takes.
std::vector<std::uint8_t> encode(const Surface& surface);

} // namespace tesmora::bmp
