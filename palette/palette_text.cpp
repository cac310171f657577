/*
 * Cuts a text palette into lines, lines into fields and fields into numbers and colours. The views
 * handed out point into the caller's bytes and nothing is copied, so those bytes must outlive
 * them. LineReader and Fields each keep the unread remainder and shorten it from the front.
 * colourOf takes its fields from the caller's own Fields, so whatever follows the colour is still
 * there for rest().
 */
#include "palette/palette_text.h"

#include "formats/olive_alpha.h"

#include <array>

namespace tesmora::palette {

std::string_view textOf(std::span<const std::uint8_t> bytes) noexcept
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

std::optional<std::string_view> LineReader::next() noexcept
{
    if (m_done || m_rest.empty())
        return std::nullopt;
    std::string_view line = m_rest;
    const std::size_t end = m_rest.find('\n');
    if (end == std::string_view::npos) {
        // m_rest keeps the last line here, so only m_done stops the next call from giving it
        // again.
        m_done = true;
    } else {
        line = m_rest.substr(0, end);
        m_rest.remove_prefix(end + 1);
    }
    // Only one CR goes: any other stays in the line, where hasControlCharacter finds it.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

std::string_view trimmed(std::string_view text) noexcept
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool hasControlCharacter(std::string_view line) noexcept
{
    for (const char c : line) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not compare as below 0x20
        // where char is signed.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20u && c != '\t') || byte == 0x7Fu)
            return true;
    }
    return false;
}

std::optional<std::string_view> Fields::next() noexcept
{
    while (!m_rest.empty() && isBlank(m_rest.front()))
        m_rest.remove_prefix(1);
    if (m_rest.empty())
        return std::nullopt;
    std::size_t end = 0;
    while (end < m_rest.size() && !isBlank(m_rest[end]))
        ++end;
    const std::string_view field = m_rest.substr(0, end);
    m_rest.remove_prefix(end);
    return field;
}

std::variant<unsigned, Error> numberOf(std::string_view field, unsigned max) noexcept
{
    const bool negative = field.starts_with('-');
    if (negative)
        field.remove_prefix(1);
    if (field.empty())
        return Error::Malformed;
    // Past max the value is only remembered as too large, so no number of
    // digits overflows.
    unsigned value = 0;
    bool tooLarge = false;
    // The loop runs on after tooLarge is set, so 999x is Malformed, not OutOfRange.
    for (const char c : field) {
        if (c < '0' || c > '9')
            return Error::Malformed;
        const auto digit = static_cast<unsigned>(c - '0');
        // With max 255, 25 followed by 5 passes, as (255 - 5) / 10 is 25; followed by 6 it gives
        // 24 and is too large. Testing digit > max first keeps the subtraction from wrapping.
        if (!tooLarge && (digit > max || value > (max - digit) / 10))
            tooLarge = true;
        else if (!tooLarge)
            value = value * 10 + digit;
    }
    // So -0 reads as 0 and -5 is OutOfRange.
    if (tooLarge || (negative && value != 0))
        return Error::OutOfRange;
    return value;
}

std::variant<Colour, Error> colourOf(Fields& fields, Alpha alpha) noexcept
{
    // Red, green, blue, alpha; alpha stays opaque when no fourth field is asked for.
    std::array<std::uint32_t, 4> channels{0, 0, 0, 255};
    const std::size_t count = alpha == Alpha::With ? 4 : 3;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::string_view> field = fields.next();
        if (!field)
            return Error::Malformed;
        const std::variant<unsigned, Error> number = numberOf(*field, 255);
        if (const Error* error = std::get_if<Error>(&number))
            return *error;
        channels[i] = std::get<unsigned>(number);
    }
    return fromArgb((channels[3] << 24) | (channels[0] << 16) | (channels[1] << 8) | channels[2]);
}

} // namespace tesmora::palette
