/*
 * Builds BMP files byte by byte from a plain set of fields and checks what a decoder does with
 * them. A test fills a BmpFields, turns it into bytes with buildBmp, and hands the decoder a
 * CheckingSink, which stores the picture and notes contract faults as they come instead of
 * stopping. After a decode that returned Ok, faultsAfterSuccess adds the rows that never arrived,
 * and image gives the pixels to compare. A sink keeps its state, so each decode needs a fresh one.
 */
#pragma once

#include "core/byte_order.h"
#include "formats/bmp.h"
#include "formats/qt/embedded_decoders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tesmora::bmp {

// The result's value indexes the table, so the names must keep the order of Result's enumerators,
// and a new enumerator needs a name here or the read runs past the end.
inline void PrintTo(Result result, std::ostream* out)
{
    constexpr const char* names[] = {"Ok", "NotBmp", "BadHeader", "TooLarge", "Unsupported", "BadPayload", "Declined"};
    *out << names[static_cast<int>(result)];
}

} // namespace tesmora::bmp

namespace tesmora::bmp::testing {

// Collects a decode and records every way it breaks the RowSink contract:
// begin() once and first, each row once, in range and of the right width.
class CheckingSink final : public RowSink {
public:
    bool begin(int width, int height) override
    {
        if (m_begun)
            m_faults.push_back("begin() called twice");
        m_begun = true;
        m_image.width = width;
        m_image.height = height;
        // Pixels that no row reaches keep this filler, so a gap shows up in a comparison instead
        // of passing for black.
        m_image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xDEADBEEFu);
        m_seen.assign(static_cast<std::size_t>(height), false);
        return true;
    }

    void row(int y, std::span<const Colour> pixels) override
    {
        // Before begin() there is no pixel store and no m_seen to index, so the row is dropped
        // once the fault is noted.
        if (!m_begun) {
            m_faults.push_back("row() before begin()");
            return;
        }
        if (y < 0 || y >= m_image.height) {
            m_faults.push_back("row " + std::to_string(y) + " out of range");
            return;
        }
        if (pixels.size() != static_cast<std::size_t>(m_image.width))
            m_faults.push_back("row " + std::to_string(y) + " has " + std::to_string(pixels.size()) + " pixels");
        if (m_seen[static_cast<std::size_t>(y)])
            m_faults.push_back("row " + std::to_string(y) + " delivered twice");
        m_seen[static_cast<std::size_t>(y)] = true;
        // The copy is clamped to the picture's width: a long row cannot spill into the next one,
        // and a short row leaves filler at its end.
        std::copy_n(pixels.begin(), std::min<std::size_t>(pixels.size(), static_cast<std::size_t>(m_image.width)),
            m_image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_image.width);
    }

    // Faults, plus any row a successful decode never delivered.
    std::vector<std::string> faultsAfterSuccess() const
    {
        std::vector<std::string> faults = m_faults;
        if (!m_begun)
            faults.push_back("begin() never called");
        for (std::size_t y = 0; y < m_seen.size(); ++y) {
            if (!m_seen[y])
                faults.push_back("row " + std::to_string(y) + " never delivered");
        }
        return faults;
    }

    const Image& image() const { return m_image; }

private:
    bool m_begun = false;
    Image m_image;
    std::vector<bool> m_seen;
    std::vector<std::string> m_faults;
};

// Fields of a hand-made BMP. Offsets and sizes left unset are computed so the
// file is well formed; set them to make it otherwise.
struct BmpFields {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks; // written straight after the header
    std::vector<Colour> palette; // written as B, G, R (and 0 unless the header is 12 bytes)
    std::vector<std::uint8_t> pixels; // stored bytes, as the file holds them
    std::optional<std::uint32_t> pixelOffset;
    std::optional<std::uint32_t> imageSize;
};

inline std::vector<std::uint8_t> buildBmp(const BmpFields& s)
{
    const std::size_t entrySize = s.headerSize == 12 ? 3 : 4;
    // The default 40-byte header gives 14 + 40 = 54 bytes; a palette of four colours adds 4 * 4
    // and puts the pixels at 70.
    const std::size_t headers = 14 + s.headerSize + 4 * s.masks.size() + entrySize * s.palette.size();
    std::vector<std::uint8_t> out(headers, 0);
    out[0] = 'B';
    out[1] = 'M';
    putLe32(out.data() + 10, s.pixelOffset.value_or(static_cast<std::uint32_t>(headers)));
    putLe32(out.data() + 14, s.headerSize);
    if (s.headerSize == 12) {
        // The 12-byte header holds 16-bit sizes and has no room for compression, imageSize or
        // coloursUsed, so those fields are ignored here.
        putLe16(out.data() + 18, static_cast<std::uint16_t>(s.width));
        putLe16(out.data() + 20, static_cast<std::uint16_t>(s.height));
        putLe16(out.data() + 22, s.planes);
        putLe16(out.data() + 24, s.bitsPerPixel);
    } else {
        putLe32(out.data() + 18, static_cast<std::uint32_t>(s.width));
        putLe32(out.data() + 22, static_cast<std::uint32_t>(s.height));
        putLe16(out.data() + 26, s.planes);
        putLe16(out.data() + 28, s.bitsPerPixel);
        putLe32(out.data() + 30, s.compression);
        putLe32(out.data() + 34, s.imageSize.value_or(static_cast<std::uint32_t>(s.pixels.size())));
        // This field ends at byte 50, so a header other than the 12-byte one needs at least 36
        // bytes when no masks or palette follow it.
        putLe32(out.data() + 46, s.coloursUsed);
    }
    std::size_t at = 14 + s.headerSize;
    for (std::uint32_t m : s.masks) {
        putLe32(out.data() + at, m);
        at += 4;
    }
    for (Colour c : s.palette) {
        out[at] = blueOf(c);
        out[at + 1] = greenOf(c);
        out[at + 2] = redOf(c);
        at += entrySize;
    }
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    // The file size is known only once the pixels are appended, so it is written last.
    putLe32(out.data() + 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

} // namespace tesmora::bmp::testing
