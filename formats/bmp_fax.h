#pragma once

#include "core/byte_source.h"
#include "formats/bmp.h"
#include "formats/bmp_header.h"

namespace tesmora::bmp {

// Modified Huffman (ITU-T T.4, one-dimensional), as OS/2 stores 1-bit
// pictures: each line alternates white and black runs, starting with white,
// and follows an end-of-line code. White is pixel value 0.
void decodeHuffman(ByteSource& source, const Header& h, RowSink& sink);

} // namespace tesmora::bmp
