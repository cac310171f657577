#pragma once

#include "core/byte_source.h"
#include "formats/bmp.h"
#include "formats/bmp_header.h"

namespace tesmora::bmp {

// BI_RLE8, BI_RLE4 and OS/2's RLE24 share their escapes: 0 0 ends a line,
// 0 1 ends the picture, 0 2 dx dy moves the pen, 0 n (n >= 3) starts n
// literal pixels padded to an even byte count. The pen never goes back, each
// step consumes input, so decoding ends after at most one pass over the data.
void decodeRle(ByteSource& source, const Header& h, RowSink& sink);

} // namespace tesmora::bmp
