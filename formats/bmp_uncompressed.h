#pragma once

#include "core/byte_source.h"
#include "formats/bmp.h"
#include "formats/bmp_header.h"

namespace tesmora::bmp {

// Pixels stored as they are, one padded row after another: palette indices
// of 1, 2, 4 or 8 bits, bit fields of 16 or 32 bits, 24-bit BGR and 64-bit
// linear light. Rows the file is too short for read as pixel value 0.
void decodeUncompressed(ByteSource& source, const Header& h, RowSink& sink);

} // namespace tesmora::bmp
