// libFuzzer target for our own BMP decoder on its own: every decode keeps the
// row-sink contract, and for small pictures the whole-picture decode agrees
// with the fitted one. The PNG and JPEG pictures a BMP may carry go to a
// stand-in decoder driven by the payload bytes, careless on purpose, which
// exercises the checks between an embedded decoder and the sink without
// spending the run in the toolkit's decoders (picture_reader_fuzz has those).

#include "formats/bmp.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {

using tesmora::Colour;
using namespace tesmora::bmp;

// Aborts, so the fuzzer reports it, when a decode breaks the RowSink
// contract: begin() once and first, every row once, in range, whole.
class ContractSink final : public RowSink {
public:
    bool begin(int width, int height) override
    {
        if (m_begun || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            std::abort();
        m_begun = true;
        m_width = width;
        m_seen.assign(static_cast<std::size_t>(height), false);
        return true;
    }

    void row(int y, std::span<const Colour> pixels) override
    {
        if (!m_begun || y < 0 || static_cast<std::size_t>(y) >= m_seen.size() ||
            pixels.size() != static_cast<std::size_t>(m_width) || m_seen[static_cast<std::size_t>(y)])
            std::abort();
        m_seen[static_cast<std::size_t>(y)] = true;
    }

    void checkComplete() const
    {
        for (bool seen : m_seen) {
            if (!seen)
                std::abort();
        }
    }

private:
    bool m_begun = false;
    int m_width = 0;
    std::vector<bool> m_seen;
};

// Reads its size and a few rows from the payload and is careless on purpose:
// repeated, out-of-range and short rows, a second begin().
bool carelessDecoder(std::span<const std::uint8_t> payload, RowSink& sink)
{
    if (payload.size() < 4)
        return false;
    const int width = 1 + payload[0] % 40;
    const int height = 1 + payload[1] % 40;
    if (!sink.begin(width, height))
        return false;
    std::vector<Colour> row(static_cast<std::size_t>(width), tesmora::rgb(payload[2], payload[3], 0));
    for (std::size_t i = 4; i < payload.size(); ++i) {
        const int y = static_cast<int>(payload[i] % 48) - 4;
        sink.row(y, std::span(row).first(payload[i] % 7 == 0 ? row.size() / 2 : row.size()));
    }
    sink.begin(width + 1, height);
    return payload[2] != 0xFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    ContractSink contract;
    if (decode(bytes, contract, carelessDecoder))
        contract.checkComplete();

    // The whole-picture decode must agree with the fitted one.
    const std::optional<std::vector<Colour>> fitted = decodeFitted(bytes, 32, 32, carelessDecoder);
    const std::optional<Image> image = decodeImage(bytes, carelessDecoder, 1 << 16);
    if (image) {
        if (!fitted)
            std::abort();
        tesmora::StretchFitter whole(image->width, image->height, 32, 32);
        for (int y = 0; y < image->height; ++y) {
            whole.addRow(y,
                std::span(image->pixels)
                    .subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width),
                        static_cast<std::size_t>(image->width)));
        }
        if (whole.result() != *fitted)
            std::abort();
    }
    return 0;
}
