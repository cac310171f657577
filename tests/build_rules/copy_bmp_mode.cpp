/*
 * Whichever MODE_ macro is defined picks the one string passed to copy_bmp; without one nothing is
 * called.
 */
#include "surface/surfaces.h"

void copyWithAMisspeltMode(tesmora::Surfaces& surfaces)
{
#if defined(MODE_waku)
    surfaces.copy_bmp("waku");
#elif defined(MODE_Copy)
    surfaces.copy_bmp("Copy");
#elif defined(MODE_backup)
    surfaces.copy_bmp("backup");
#elif defined(MODE_copy_)
    surfaces.copy_bmp("copy ");
#endif
}
