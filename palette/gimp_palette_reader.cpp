/*
 * Reads a GIMP palette in one pass over its lines. After the first line has identified the format,
 * the loop takes header lines until one matches no known key; that line and all later ones are
 * read as colours. The first bad line ends the reading with its error, so no partial palette is
 * returned.
 */
#include "palette/gimp_palette.h"

#include "palette/palette_text.h"
#include "palette/utf8.h"

#include <optional>
#include <string_view>

namespace tesmora::palette {

namespace {

// The largest column count GIMP itself accepts.
constexpr unsigned kMaxColumns = 256;

// The value of a header line "Key: value", or nothing for any other line.
std::optional<std::string_view> headerValue(std::string_view line, std::string_view key)
{
    // The key must open the line exactly, in the same case and with its colon; blanks are allowed
    // only after it.
    if (!line.starts_with(key))
        return std::nullopt;
    return trimmed(line.substr(key.size()));
}

} // namespace

Result readGimp(std::span<const std::uint8_t> bytes)
{
    LineReader lines(textOf(bytes));
    const std::optional<std::string_view> header = lines.next();
    if (!header || trimmed(*header) != "GIMP Palette")
        return Error::Unrecognised;

    Palette palette;
    // Header lines come before the colours, each at most once.
    bool named = false;
    bool columns = false;
    bool channels = false;
    bool inColours = false;
    Alpha alpha = Alpha::Without;
    while (const std::optional<std::string_view> line = lines.next()) {
        // Tested before comments are skipped, so a control character inside a comment also makes
        // the file Malformed.
        if (hasControlCharacter(*line))
            return Error::Malformed;
        const std::string_view text = trimmed(*line);
        if (text.empty() || text.starts_with('#'))
            continue;
        if (!inColours) {
            if (const std::optional<std::string_view> name = headerValue(text, "Name:")) {
                if (named)
                    return Error::Malformed;
                if (!isUtf8(*name))
                    return Error::NotUtf8;
                named = true;
                palette.name = *name;
                continue;
            }
            if (const std::optional<std::string_view> count = headerValue(text, "Columns:")) {
                if (columns)
                    return Error::Malformed;
                // Parsed only to refuse a bad count; the value itself is not kept.
                const std::variant<unsigned, Error> number = numberOf(*count, kMaxColumns);
                if (const Error* error = std::get_if<Error>(&number))
                    return *error;
                columns = true;
                continue;
            }
            if (const std::optional<std::string_view> kind = headerValue(text, "Channels:")) {
                if (channels || (*kind != "RGB" && *kind != "RGBA"))
                    return Error::Malformed;
                channels = true;
                // Decides how many numbers colourOf() expects on every colour line, which is why
                // it has to be known before the first of them.
                alpha = *kind == "RGBA" ? Alpha::With : Alpha::Without;
                continue;
            }
            // No continue here: the line that ends the header is itself the first colour. From now
            // on a "Name:" line is no longer looked for and goes to colourOf() like any other.
            inColours = true;
        }
        Fields fields(text);
        const std::variant<Colour, Error> colour = colourOf(fields, alpha);
        if (const Error* error = std::get_if<Error>(&colour))
            return *error;
        // What colourOf() left unread is the colour's name, which is checked but not stored.
        if (!isUtf8(fields.rest()))
            return Error::NotUtf8;
        // The whole file is checked; only the colours past the limit are
        // left out.
        if (palette.colours.size() < kMaxColours)
            palette.colours.push_back(std::get<Colour>(colour));
    }
    // A file with a valid header and no colours is accepted as an empty palette.
    return palette;
}

} // namespace tesmora::palette
