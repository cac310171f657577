#include "formats/jpeg_payload.h"

#include "core/byte_order.h"

#include <algorithm>

namespace tesmora {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStuffedZero = 0x00;
constexpr std::uint8_t kTemporary = 0x01;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

} // namespace

std::size_t jpegScanCount(std::span<const std::uint8_t> jpeg)
{
    // The decoder looks for the next marker the same way between segments
    // and inside a scan's data: it skips any bytes up to a 0xFF, then any
    // fill 0xFF bytes; a 0x00 after them is a data byte, anything else a
    // marker. A segment's contents are skipped by its length, so a marker
    // inside one (in an embedded thumbnail, say) is not seen.
    std::size_t scans = 0;
    std::size_t pos = 0;
    while (true) {
        while (pos < jpeg.size() && jpeg[pos] != kMarker)
            ++pos;
        while (pos < jpeg.size() && jpeg[pos] == kMarker)
            ++pos;
        if (pos >= jpeg.size())
            return scans;
        const std::uint8_t marker = jpeg[pos++];
        if (marker == kEndOfImage)
            return scans;
        if (marker == kStuffedZero || marker == kTemporary || marker == kStartOfImage ||
            (marker >= kFirstRestart && marker <= kLastRestart))
            continue;
        if (marker == kStartOfScan)
            ++scans;
        if (jpeg.size() - pos < 2)
            return scans;
        const std::size_t length = be16(jpeg, pos);
        pos += std::max<std::size_t>(length, 2);
    }
}

} // namespace tesmora
