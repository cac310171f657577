#include "palette/jasc_palette.h"

#include "palette/palette_text.h"

#include <optional>
#include <string_view>

namespace tesmora::palette {

namespace {

// More colour lines than this cannot fit in a file we read, so a larger
// count is a file cut short whatever follows.
constexpr unsigned kMaxCount = kMaxFileBytes / 6;

// The next line that is not blank, trimmed, and whether it holds anything
// no palette holds.
std::optional<std::string_view> nextFilled(LineReader& lines, bool& controls)
{
    while (const std::optional<std::string_view> line = lines.next()) {
        controls = controls || hasControlCharacter(*line);
        const std::string_view text = trimmed(*line);
        if (!text.empty())
            return text;
    }
    return std::nullopt;
}

} // namespace

Result readJasc(std::span<const std::uint8_t> bytes)
{
    LineReader lines(textOf(bytes));
    const std::optional<std::string_view> header = lines.next();
    if (!header || trimmed(*header) != "JASC-PAL")
        return Error::Unrecognised;

    bool controls = false;
    const std::optional<std::string_view> version = nextFilled(lines, controls);
    const std::optional<std::string_view> countLine = nextFilled(lines, controls);
    if (!version || *version != "0100" || !countLine || controls)
        return Error::Malformed;
    const std::variant<unsigned, Error> count = numberOf(*countLine, kMaxCount);
    if (const Error* error = std::get_if<Error>(&count))
        return *error == Error::OutOfRange ? Error::Malformed : *error;

    Palette palette;
    for (unsigned i = 0; i < std::get<unsigned>(count); ++i) {
        const std::optional<std::string_view> line = nextFilled(lines, controls);
        if (!line || controls)
            return Error::Malformed;
        Fields fields(*line);
        const std::variant<Colour, Error> colour = colourOf(fields, Alpha::Without);
        if (const Error* error = std::get_if<Error>(&colour))
            return *error;
        if (!fields.rest().empty())
            return Error::Malformed;
        if (palette.colours.size() < kMaxColours)
            palette.colours.push_back(std::get<Colour>(colour));
    }
    if (nextFilled(lines, controls) || controls)
        return Error::Malformed;
    return palette;
}

} // namespace tesmora::palette
