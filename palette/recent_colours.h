#pragma once

#include "core/colour.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::palette {

// The last colours that became the pen or brush colour, newest first, each
// once.
class RecentColours {
public:
    static constexpr std::size_t kCapacity = 16;

    // Puts the colour first, taking it from further back if it is there;
    // the oldest colour goes when the list would grow past kCapacity.
    void add(Colour colour);

    std::span<const Colour> colours() const noexcept { return m_colours; }

    // The list as its file holds it: a header line with the format's
    // version, the number of colours, then each colour as rrggbb, every line
    // ending in LF. The count and the final LF show a file cut short.
    std::string toText() const;

    // The list a file holds. Anything but a whole file as toText() writes
    // it (cut short, too long, a repeated colour, any other damage) gives
    // an empty list: the colours are a convenience, and a damaged file is
    // not worth a word.
    static RecentColours fromText(std::string_view text);

    friend bool operator==(const RecentColours&, const RecentColours&) = default;

private:
    std::vector<Colour> m_colours;
};

} // namespace tesmora::palette
