// The plain formats library cannot reach the toolkit's decoders above it.
#include "formats/qt/picture_file.h"
