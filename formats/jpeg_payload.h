#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tesmora {

// Most scans we let a JPEG decoder read. Each scan makes it visit every
// block of the picture, however little data the scan holds; the
// progressive script most encoders use has 10 scans (6 for grey), and no
// encoder we know of writes more than a few dozen.
constexpr std::size_t kMaxJpegScans = 100;

// The scans a JPEG decoder reads from the file: its start-of-scan markers
// up to the end-of-image marker, found as the decoder finds markers.
std::size_t jpegScanCount(std::span<const std::uint8_t> jpeg);

} // namespace tesmora
