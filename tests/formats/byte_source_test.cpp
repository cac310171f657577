// What the reader makes of data that ends sooner than it said, as a file
// cut while it is read.

#include "bmp_test_support.h"

#include <random>

namespace tesmora::bmp::testing {
namespace {

// The standard fixes the sequence mt19937 gives for a seed, so a failing case repeats with the
// same bytes on every run.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Data that says it holds size() bytes but ends at `end`, as a file cut
// while it is read.
class ShrinkingSource final : public ByteSource {
public:
    // The span does not own the bytes, so the vector behind it must outlive the source.
    ShrinkingSource(std::span<const std::uint8_t> data, std::size_t end) : m_data(data), m_end(end) { }

    // The full size is reported until a read reaches past the end, so a decoder plans with a
    // length that later proves false.
    std::uint64_t size() const override { return m_shrunk ? m_end : m_data.size(); }

    std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count) override
    {
        if (offset + count > m_end)
            m_shrunk = true;
        if (offset >= m_end)
            return {};
        const auto at = static_cast<std::size_t>(offset);
        // With the end at 100, read(96, 10) returns 4 bytes and size() drops to 100 from then on;
        // read(90, 10) stops exactly at the end and changes nothing.
        return m_data.subspan(at, std::min(count, m_end - at));
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_end;
    bool m_shrunk = false;
};

struct Stream {
    std::string name;
    BmpFields fields;
};

void PrintTo(const Stream& s, std::ostream* out) { *out << s.name; }

// Random stored bytes in each storage: any byte sequence is a stream every
// decoder must take.
std::vector<Stream> streams()
{
    const std::vector<Colour> palette{rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(9, 9, 9)};
    const auto fields = [&](int width, std::uint16_t bits, std::uint32_t compression, std::uint32_t headerSize) {
        BmpFields s;
        s.headerSize = headerSize;
        s.width = width;
        s.height = 9;
        s.bitsPerPixel = bits;
        s.compression = compression;
        if (bits <= 8)
            s.palette = palette;
        // The seed differs for each storage, such as 81 for Rle8 and 42 for Rle4. The 300 bytes
        // exceed the 16 * 9 = 144 that Uncompressed8 needs but fall short of the 36 * 9 = 324 of
        // Uncompressed24, so that one ends early even before it is cut.
        s.pixels = randomBytes(300, static_cast<unsigned>(bits * 10 + compression));
        return s;
    };
    return {
        {"Uncompressed1", fields(37, 1, 0, 40)},
        {"Uncompressed8", fields(13, 8, 0, 40)},
        {"Uncompressed24", fields(11, 24, 0, 40)},
        {"Uncompressed64", fields(5, 64, 0, 40)},
        {"Rle8", fields(13, 8, 1, 40)},
        {"Rle4", fields(13, 4, 2, 40)},
        {"Rle24", fields(13, 24, 4, 64)},
        {"Huffman", fields(40, 1, 3, 64)},
    };
}

class BmpShrinking : public ::testing::TestWithParam<Stream> { };

TEST_P(BmpShrinking, DataEndingEarlyDecodesAsTheFileCutThere)
{
    const std::vector<std::uint8_t> bytes = buildBmp(GetParam().fields);
    // buildBmp puts the stored pixels last, so the offset follows from the two sizes.
    const std::size_t pixelOffset = bytes.size() - GetParam().fields.pixels.size();
    // Cuts start after the first stored byte, leaving the headers and palette whole. Steps of 7
    // over 300 bytes keep 1, 8 and so on up to 295 of them.
    for (std::size_t end = pixelOffset + 1; end <= bytes.size(); end += 7) {
        SCOPED_TRACE("cut at " + std::to_string(end));
        ShrinkingSource shrinking(bytes, end);
        CheckingSink streamed;
        ASSERT_EQ(decodeDetailed(shrinking, streamed), Result::Ok);
        for (const std::string& fault : streamed.faultsAfterSuccess())
            ADD_FAILURE() << fault;
        CheckingSink cut;
        // The same bytes again, this time from data whose length is true from the start: the two
        // decodes must agree on every pixel.
        ASSERT_EQ(decodeDetailed(std::span(bytes).first(end), cut), Result::Ok);
        ASSERT_EQ(streamed.image().pixels, cut.image().pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Storages, BmpShrinking, ::testing::ValuesIn(streams()), [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tesmora::bmp::testing
