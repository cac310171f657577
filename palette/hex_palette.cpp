/*
 * Reads a plain list of hex colours, one to a line. With no header to identify the format, the
 * first filled line decides whether the text is such a list at all, and readHexList() remembers in
 * one flag whether that point has been passed.
 */
#include "palette/hex_palette.h"

#include "palette/palette_text.h"

#include <optional>
#include <string_view>

namespace tesmora::palette {

namespace {

std::optional<std::uint8_t> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

std::optional<Colour> hexColour(std::string_view text)
{
    if (text.starts_with('#'))
        text.remove_prefix(1);
    // Counted after at most one '#' is removed, so "##12345" fails on its second '#' in hexDigit()
    // although its length fits.
    if (text.size() != 6)
        return std::nullopt;
    std::uint8_t channels[3]{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::uint8_t> high = hexDigit(text[2 * i]);
        const std::optional<std::uint8_t> low = hexDigit(text[2 * i + 1]);
        if (!high || !low)
            return std::nullopt;
        // The first digit is the high half: "1A" gives 1 and 10, so 1 * 16 + 10 = 26.
        channels[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return rgb(channels[0], channels[1], channels[2]);
}

} // namespace

Result readHexList(std::span<const std::uint8_t> bytes)
{
    LineReader lines(textOf(bytes));
    Palette palette;
    bool any = false;
    while (const std::optional<std::string_view> line = lines.next()) {
        const std::string_view text = trimmed(*line);
        if (text.empty())
            continue;
        const std::optional<Colour> colour = hexColour(text);
        if (!colour)
            return any ? Error::Malformed : Error::Unrecognised;
        any = true;
        // Lines past the limit are still parsed, so a bad one there refuses the whole list.
        if (palette.colours.size() < kMaxColours)
            palette.colours.push_back(*colour);
    }
    // Reached with no colour when the input is empty or all blank.
    if (!any)
        return Error::Unrecognised;
    return palette;
}

} // namespace tesmora::palette
