// The disk library stands on the core alone: it reads and writes bytes and
// knows no format.
#include "formats/bmp.h"
