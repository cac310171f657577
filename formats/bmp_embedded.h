#pragma once

#include "core/byte_source.h"
#include "formats/bmp.h"
#include "formats/bmp_header.h"

namespace tesmora::bmp {

// A PNG or JPEG picture the BMP carries whole, handed to the embedded
// decoder once the size it declares is within kMaxSide and
// kMaxEmbeddedPixels and the payload within kMaxEmbeddedBytes. The decoder's
// rows reach the sink checked: the announced size within the same bounds,
// each row once and of the announced width, any row it left out black.
Result decodeEmbedded(ByteSource& source, const Header& h, RowSink& sink, const EmbeddedDecoder& embedded);

} // namespace tesmora::bmp
