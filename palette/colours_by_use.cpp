#include "palette/colours_by_use.h"

#include <algorithm>
#include <unordered_map>

namespace tesmora::palette {

std::vector<ColourCount> coloursByUse(std::span<const Colour> pixels)
{
    std::vector<ColourCount> counts;
    std::unordered_map<Colour, std::size_t> indexOf;
    for (const Colour c : pixels) {
        const auto [at, added] = indexOf.try_emplace(c, counts.size());
        if (added)
            counts.push_back({c, 0});
        ++counts[at->second].count;
    }
    // The counts stand in order of first appearance, which the stable sort
    // keeps among equal counts.
    std::stable_sort(
        counts.begin(), counts.end(), [](const ColourCount& a, const ColourCount& b) { return a.count > b.count; });
    return counts;
}

} // namespace tesmora::palette
