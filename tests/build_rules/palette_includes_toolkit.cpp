// The palette's plain code reads pictures with the decoders it is given and
// cannot reach the toolkit's own.
#include "formats/qt/png_decoder.h"
