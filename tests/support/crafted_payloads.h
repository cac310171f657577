#pragma once

// PNG, JPEG and BMP files made byte by byte, for the tests and benchmarks of
// the embedded decoders.

#include "core/byte_order.h"
#include "formats/dib_layout.h"
#include "formats/png_file.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmora::bmp::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes pngChunk(const char* type, const Bytes& data)
{
    Bytes out;
    out.reserve(12 + data.size());
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    appendBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(out.size() - 4))));
    return out;
}

inline Bytes pngHeader(
    std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType, std::uint8_t interlace = 0)
{
    Bytes png(png::kSignature.begin(), png::kSignature.end());
    Bytes ihdr;
    appendBe32(ihdr, width);
    appendBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, interlace});
    const Bytes chunk = pngChunk("IHDR", ihdr);
    png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes zlibOf(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

// A zlib stream of `mebibytes` MiB of zeros, about 1 KiB of stream a MiB:
// one fully flushed block of a MiB of zeros, repeated.
inline Bytes zlibZeros(int mebibytes)
{
    const Bytes zeros(1 << 20, 0);
    Bytes block(1 << 20);
    z_stream z{};
    deflateInit(&z, 9);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    deflate(&z, Z_FULL_FLUSH);
    block.resize(block.size() - z.avail_out);
    deflateEnd(&z);

    Bytes stream(block.begin(), block.begin() + 2); // the zlib header
    uLong check = adler32(0, nullptr, 0);
    const uLong blockCheck = adler32(1, zeros.data(), static_cast<uInt>(zeros.size()));
    for (int i = 0; i < mebibytes; ++i) {
        stream.insert(stream.end(), block.begin() + 2, block.end());
        check = adler32_combine(check, blockCheck, static_cast<z_off_t>(zeros.size()));
    }
    stream.insert(stream.end(), {0x03, 0x00}); // an empty final block
    appendBe32(stream, static_cast<std::uint32_t>(check));
    return stream;
}

inline Bytes encodedWithQt(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return {bytes.begin(), bytes.end()};
}

// Where each start-of-scan marker of a JPEG written by Qt lies.
inline std::vector<std::size_t> scanOffsets(const Bytes& jpeg)
{
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            offsets.push_back(i);
    }
    return offsets;
}

// The JPEG with its first scan's header repeated `times` more times before
// the end, each with no data: every scan makes the decoder visit the whole
// picture.
inline Bytes withRepeatedScans(Bytes jpeg, std::size_t times)
{
    const std::size_t first = scanOffsets(jpeg).at(0);
    const Bytes header(jpeg.begin() + static_cast<std::ptrdiff_t>(first),
        jpeg.begin() + static_cast<std::ptrdiff_t>(first + 2 + be16(jpeg, first + 2)));
    jpeg.resize(jpeg.size() - 2); // the end-of-image marker
    for (std::size_t i = 0; i < times; ++i)
        append(jpeg, header);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

inline Bytes progressiveJpeg(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(qRgb(90, 120, 150));
    return encodedWithQt(image, "JPEG", true);
}

// A BMP with a 124-byte header that carries the payload whole.
inline Bytes bmpWithPayload(std::uint32_t compression, const Bytes& payload)
{
    constexpr std::size_t headers = 14 + 124;
    Bytes bmp(headers, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) { putLe32(bmp.data() + at, v); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(headers + payload.size()));
    put(10, headers);
    put(14, 124);
    put(18, 1); // width and height, which the payload overrides
    put(22, 1);
    bmp[26] = 1; // planes
    put(30, compression);
    put(34, static_cast<std::uint32_t>(payload.size()));
    append(bmp, payload);
    return bmp;
}

} // namespace tesmora::bmp::testing
