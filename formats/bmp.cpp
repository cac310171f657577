/*
 * Reads BMPs through one central routine, decodeDetailed() on a ByteSource, to which the other
 * entry points lead. It parses the header, picks the reader for the compression, and lets that
 * reader push rows into a RowSink. What becomes of the rows depends on the sink: one stores the
 * whole picture, another feeds a StretchFitter. The overloads taking a span wrap it in a
 * MemorySource and go the same way.
 */
#include "formats/bmp.h"

#include "formats/bmp_embedded.h"
#include "formats/bmp_fax.h"
#include "formats/bmp_header.h"
#include "formats/bmp_rle.h"
#include "formats/bmp_uncompressed.h"

#include <algorithm>
#include <optional>

namespace tesmora::bmp {

namespace {

class ImageSink final : public RowSink {
public:
    ImageSink(Image& image, std::int64_t maxPixels) : m_image(image), m_maxPixels(maxPixels) { }

    bool begin(int width, int height) override
    {
        // Multiplied in 64 bits, before anything is allocated. With the default limit of
        // 16,777,216 pixels, 4096 x 4096 is taken and 4096 x 4097 is refused.
        if (std::int64_t{width} * height > m_maxPixels)
            return false;
        m_image.width = width;
        m_image.height = height;
        m_image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clBlack);
        return true;
    }

    void row(int y, std::span<const Colour> pixels) override
    {
        // Rows may come in any order, as each is placed by its number: with a width of 5, row 2
        // starts at pixel 10. The row must be no longer than the width given to begin().
        std::copy(
            pixels.begin(), pixels.end(), m_image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_image.width);
    }

private:
    Image& m_image;
    std::int64_t m_maxPixels;
};

class FitSink final : public RowSink {
public:
    FitSink(int width, int height) : m_width(width), m_height(height) { }

    bool begin(int width, int height) override
    {
        // The fitter needs the source size, known only now, so it is empty until begin() and
        // neither row() nor result() may be called earlier.
        m_fitter.emplace(width, height, m_width, m_height);
        return true;
    }

    void row(int y, std::span<const Colour> pixels) override { m_fitter->addRow(y, pixels); }

    const std::vector<Colour>& result() const { return m_fitter->result(); }

private:
    int m_width;
    int m_height;
    std::optional<StretchFitter> m_fitter;
};

} // namespace

Result decodeDetailed(ByteSource& source, RowSink& sink, const EmbeddedDecoder& embedded)
{
    Header h;
    if (const Result parsed = parseHeader(source, h); parsed != Result::Ok)
        return parsed;
    // Branches off before sink.begin(), because the size announced to the sink must come from the
    // payload's decoder, and begin() may be called only once.
    if (h.compression == Compression::Jpeg || h.compression == Compression::Png)
        return decodeEmbedded(source, h, sink, embedded);
    if (!sink.begin(h.width, h.height))
        return Result::Declined;
    switch (h.compression) {
    case Compression::Rle8:
    case Compression::Rle4:
    case Compression::Rle24: decodeRle(source, h, sink); break;
    case Compression::Huffman1D: decodeHuffman(source, h, sink); break;
    default: decodeUncompressed(source, h, sink); break;
    }
    // Once the sink has accepted the size the result is Ok, even for a truncated file, whose
    // absent pixels read as value 0.
    return Result::Ok;
}

bool decode(ByteSource& source, RowSink& sink, const EmbeddedDecoder& embedded)
{
    return decodeDetailed(source, sink, embedded) == Result::Ok;
}

std::optional<Image> decodeImage(ByteSource& source, const EmbeddedDecoder& embedded, std::int64_t maxPixels)
{
    Image image;
    ImageSink sink(image, maxPixels);
    // After a failure the image may be partly filled, so it is dropped instead of returned.
    if (!decode(source, sink, embedded))
        return std::nullopt;
    return image;
}

std::optional<std::vector<Colour>> decodeFitted(
    ByteSource& source, int width, int height, const EmbeddedDecoder& embedded)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    FitSink sink(width, height);
    if (!decode(source, sink, embedded))
        return std::nullopt;
    // Copies the fitted pixels out, as result() refers into the fitter, which ends with the sink.
    return sink.result();
}

Result decodeDetailed(std::span<const std::uint8_t> data, RowSink& sink, const EmbeddedDecoder& embedded)
{
    MemorySource source(data);
    return decodeDetailed(source, sink, embedded);
}

bool decode(std::span<const std::uint8_t> data, RowSink& sink, const EmbeddedDecoder& embedded)
{
    MemorySource source(data);
    return decode(source, sink, embedded);
}

std::optional<Image> decodeImage(
    std::span<const std::uint8_t> data, const EmbeddedDecoder& embedded, std::int64_t maxPixels)
{
    MemorySource source(data);
    return decodeImage(source, embedded, maxPixels);
}

std::optional<std::vector<Colour>> decodeFitted(
    std::span<const std::uint8_t> data, int width, int height, const EmbeddedDecoder& embedded)
{
    MemorySource source(data);
    return decodeFitted(source, width, height, embedded);
}

} // namespace tesmora::bmp
