#include "bmp_test_support.h"
