#pragma once

#include "palette/recent_colours.h"

#include <string>
#include <string_view>

namespace tesmora::palette {

// The file that keeps the recent colours between runs, in the state folder
// the journals use. Its name is none the journals' reader looks at.
inline constexpr std::string_view kRecentColoursFile = "recent-colours";

// The recent colours kept in folder. A missing, unreadable, oversized or
// damaged file gives an empty list, never an error.
RecentColours loadRecentColours(const std::string& folder);

// Keeps the recent colours in folder through the writer Save uses, so an
// interrupted write leaves the previous list whole. False when they could
// not be written.
bool saveRecentColours(const std::string& folder, const RecentColours& recent);

} // namespace tesmora::palette
