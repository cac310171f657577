#pragma once

#include <QPalette>

namespace tesmora {

// The light palette the window is designed in, built from the classic
// desktop colours. Every role of every group is set, so a dark palette the
// desktop hands to the application later cannot replace any of them.
QPalette designedPalette();

} // namespace tesmora
