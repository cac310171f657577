#pragma once

#include "core/byte_source.h"
#include "core/colour.h"
#include "formats/argb_picture.h"
#include "formats/picture_encode.h"

#include <optional>
#include <vector>

namespace tesmora::picture {

// Reads any picture Open accepts, chosen by content and never by name (BMP,
// PNG, ICO, CUR), fitted into width x height as a BMP is: repeated when
// enlarging, AND-merged when shrinking. Pixels with alpha below 128 become
// olive; the others keep their colour. Nothing for anything else.
std::optional<std::vector<Colour>> readFitted(ByteSource& source, int width, int height);

// A picture with its size.
struct SizedPicture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels; // row by row
};

// The same picture at its own size when it is at most maxWidth x maxHeight,
// never stretched, and otherwise fitted into maxWidth x maxHeight as
// readFitted() fits it.
std::optional<SizedPicture> readAtMost(ByteSource& source, int maxWidth, int maxHeight);

} // namespace tesmora::picture
