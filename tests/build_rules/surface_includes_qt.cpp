// The canvas and its surfaces are plain C++: no toolkit header is in reach.
#include "surface/surfaces.h"

#include <QImage>
