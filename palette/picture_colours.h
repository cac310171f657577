#pragma once

#include "formats/bmp.h"
#include "formats/icon_file.h"
#include "palette/palette.h"

#include <cstdint>
#include <span>

namespace tesmora::palette {

// The decoders for the compressed pictures a picture file is or carries.
// This library has none of its own: the application and the tests pass the
// toolkit's, those Open uses (formats/qt/), so the palette's code stays
// plain C++ and reads pictures exactly as Open does.
struct PictureDecoders {
    bmp::EmbeddedDecoder embedded; // a PNG or JPEG picture inside a BMP
    icon::PngDecoder png = nullptr; // a PNG file, or a PNG image inside an icon
};

// True when the bytes start as a picture Open reads: BMP, PNG, ICO or CUR.
bool hasPictureSignature(std::span<const std::uint8_t> bytes);

// The distinct colours of a picture Open reads, in reading order: the rows
// from the top, each from the left. The picture is taken at its own size, as
// Open decodes it before fitting it into the image, since fitting a wide
// palette strip would merge its colours: a BMP without its alpha, PNG,
// icon and cursor pixels under half opacity as olive, and of an icon or
// cursor the image Open would choose. The first kMaxColours colours are
// kept. BadPicture when the picture does not decode; Unrecognised when the
// bytes are no picture at all.
Result readPicture(std::span<const std::uint8_t> bytes, const PictureDecoders& decoders);

} // namespace tesmora::palette
