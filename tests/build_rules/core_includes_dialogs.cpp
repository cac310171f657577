// What stands on the plain core sees no dialogs: they speak Qt.
#include "core/qt/dialogs.h"
