/*
 * Keeps a short list of distinct colours, newest first, and turns it into text and back. add()
 * holds the list to kCapacity without repeats, and fromText() checks the same two rules, so a list
 * read back is one add() could have built. Reading works through a view that takeLine shortens
 * line by line, and the first mismatch returns an empty list, never the colours read so far.
 */
#include "palette/recent_colours.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace tesmora::palette {

namespace {

constexpr std::string_view kHeader = "Tesmora recent colours 1\n";

// The line up to its LF, which must be there, taken from the front of text.
std::optional<std::string_view> takeLine(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

// Exactly the digits toText() writes: none of the leniency of a palette
// file, since this file only ever comes from here.
std::optional<unsigned> valueOf(std::string_view digits, int base, std::size_t width)
{
    if (digits.size() != width)
        return std::nullopt;
    // The check comes before from_chars, whose result is not looked at: it would take capital hex
    // digits and stop quietly at a bad character.
    for (const char c : digits) {
        if (!((c >= '0' && c <= '9') || (base == 16 && c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return value;
}

} // namespace

void RecentColours::add(Colour colour)
{
    // Erasing first means a colour already listed only moves to the front, and a full list then
    // loses nothing.
    std::erase(m_colours, colour);
    m_colours.insert(m_colours.begin(), colour);
    if (m_colours.size() > kCapacity)
        m_colours.resize(kCapacity);
}

std::string RecentColours::toText() const
{
    std::string text(kHeader);
    text += std::to_string(m_colours.size()) + '\n';
    for (const Colour c : m_colours) {
        // Six digits, the LF and the closing NUL fill the eight bytes exactly.
        char line[8];
        std::snprintf(line, sizeof line, "%02x%02x%02x\n", redOf(c), greenOf(c), blueOf(c));
        text += line;
    }
    return text;
}

RecentColours RecentColours::fromText(std::string_view text)
{
    if (!text.starts_with(kHeader))
        return {};
    text.remove_prefix(kHeader.size());
    const std::optional<std::string_view> countLine = takeLine(text);
    // At most two digits, since the count is at most kCapacity.
    if (!countLine || countLine->empty() || countLine->size() > 2)
        return {};
    const std::optional<unsigned> count = valueOf(*countLine, 10, countLine->size());
    // A leading zero is refused, since toText() writes 7 and not 07; a lone 0 is a valid empty
    // list.
    if (!count || *count > kCapacity || (countLine->size() > 1 && countLine->front() == '0'))
        return {};

    RecentColours recent;
    for (unsigned i = 0; i < *count; ++i) {
        const std::optional<std::string_view> line = takeLine(text);
        const std::optional<unsigned> value = line ? valueOf(*line, 16, 6) : std::nullopt;
        if (!value)
            return {};
        // Each cast keeps the low eight bits: 1a2b3c gives 1a, 2b and 3c.
        const Colour colour = rgb(static_cast<std::uint8_t>(*value >> 16), static_cast<std::uint8_t>(*value >> 8),
            static_cast<std::uint8_t>(*value));
        if (std::ranges::find(recent.m_colours, colour) != recent.m_colours.end())
            return {};
        recent.m_colours.push_back(colour);
    }
    // Text left over means more lines than the count announced.
    if (!text.empty())
        return {};
    return recent;
}

} // namespace tesmora::palette
