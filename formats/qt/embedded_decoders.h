#pragma once

#include "formats/bmp.h"

#include <cstdint>
#include <span>

namespace tesmora {

// The editor's decoder for the PNG and JPEG pictures a BMP carries whole:
// the toolkit's own, a bmp::EmbeddedDecoder. Returns false when the payload
// cannot be decoded.
bool decodeEmbedded(std::span<const std::uint8_t> payload, bmp::RowSink& sink);

} // namespace tesmora
