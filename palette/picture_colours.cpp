#include "palette/picture_colours.h"

#include "core/byte_source.h"
#include "core/image_size.h"
#include "formats/argb_picture.h"
#include "formats/olive_alpha.h"
#include "formats/png_file.h"

#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tesmora::palette {

namespace {

// The kMaxColours colours that come first in reading order, whatever order
// the rows arrive in (a BMP stored bottom-up gives its bottom row first),
// holding no more than that many at any time: a colour is dropped only when
// as many others are known to come before it, and taken again if it turns up
// earlier.
class FirstColours {
public:
    explicit FirstColours(int width) : m_width(static_cast<std::uint64_t>(width)) { }

    void row(int y, std::span<const Colour> pixels)
    {
        const std::uint64_t start = static_cast<std::uint64_t>(y) * m_width;
        const std::size_t width = pixels.size();
        std::size_t x = 0;
        while (x < width) {
            const Colour run = pixels[x];
            see(run, start + x);
            ++x;
            // The rest of a run comes after its first pixel, so none of it
            // can be a colour's first: it is passed over, eight pixels at a
            // time while they all match, which the compiler vectorises.
            while (x + 8 <= width) {
                Colour differs = 0;
                for (std::size_t k = 0; k < 8; ++k)
                    differs |= pixels[x + k] ^ run;
                if (differs != 0)
                    break;
                x += 8;
            }
            while (x < width && pixels[x] == run)
                ++x;
        }
    }

    std::vector<Colour> colours() const
    {
        std::vector<Colour> out;
        out.reserve(m_byPlace.size());
        for (const auto& [place, colour] : m_byPlace)
            out.push_back(colour);
        return out;
    }

private:
    void see(Colour colour, std::uint64_t place)
    {
        if (const auto known = m_firstAt.find(colour); known != m_firstAt.end()) {
            if (place < known->second) {
                m_byPlace.erase(known->second);
                m_byPlace.emplace(place, colour);
                known->second = place;
            }
            return;
        }
        if (m_byPlace.size() == kMaxColours) {
            const auto last = std::prev(m_byPlace.end());
            if (place > last->first)
                return;
            m_firstAt.erase(last->second);
            m_byPlace.erase(last);
        }
        m_firstAt.emplace(colour, place);
        m_byPlace.emplace(place, colour);
    }

    std::uint64_t m_width;
    std::unordered_map<Colour, std::uint64_t> m_firstAt;
    std::map<std::uint64_t, Colour> m_byPlace;
};

struct FirstColoursSink final : bmp::RowSink {
    bool begin(int width, int /*height*/) override
    {
        colours.emplace(width);
        return true;
    }
    void row(int y, std::span<const Colour> pixels) override { colours->row(y, pixels); }

    std::optional<FirstColours> colours;
};

std::optional<ArgbPicture> noPng(std::span<const std::uint8_t>) { return std::nullopt; }

Result coloursOf(const std::optional<ArgbPicture>& picture)
{
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() != static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height))
        return Error::BadPicture;
    FirstColours colours(picture->width);
    std::vector<Colour> row(static_cast<std::size_t>(picture->width));
    for (int y = 0; y < picture->height; ++y) {
        const std::uint32_t* argb = picture->pixels.data() + static_cast<std::size_t>(y) * row.size();
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = fromArgb(argb[x]);
        colours.row(y, row);
    }
    return Palette{{}, colours.colours()};
}

} // namespace

bool hasPictureSignature(std::span<const std::uint8_t> bytes)
{
    return (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') || png::hasSignature(bytes) ||
        icon::hasSignature(bytes);
}

Result readPicture(std::span<const std::uint8_t> bytes, const PictureDecoders& decoders)
{
    const icon::PngDecoder decodePng = decoders.png != nullptr ? decoders.png : noPng;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        FirstColoursSink sink;
        if (!bmp::decode(bytes, sink, decoders.embedded) || !sink.colours)
            return Error::BadPicture;
        return Palette{{}, sink.colours->colours()};
    }
    if (png::hasSignature(bytes))
        return coloursOf(decodePng(bytes));
    if (icon::hasSignature(bytes)) {
        MemorySource source(bytes);
        return coloursOf(icon::decode(source, kImageSize, kImageSize, decodePng));
    }
    return Error::Unrecognised;
}

} // namespace tesmora::palette
