/*
 * Checks UTF-8 one sequence at a time. utf8SequenceAt makes every decision, and the other two walk
 * the text by the length it returns, stopping or substituting when that is 0.
 */
#include "palette/utf8.h"

#include <cstdint>

namespace tesmora::palette {

std::size_t utf8SequenceAt(std::string_view text, std::size_t at) noexcept
{
    // The caller must keep at below text.size(); it is not checked here.
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80u)
        return 1;
    // The lead byte gives the length and the smallest code point the
    // sequence may carry, which rules out overlong forms.
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms, so they fall through to 0 along with the
    // continuation bytes.
    if (lead >= 0xC2u && lead <= 0xDFu) {
        length = 2;
        point = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        length = 3;
        point = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        length = 4;
        point = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<std::uint8_t>(text[at + k]);
        if ((byte & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        point = (point << 6) | (byte & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below 0x800, and F4 90 80 80 to 0x110000, past the end.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

bool isUtf8(std::string_view text) noexcept
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceAt(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceAt(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moving by one byte lets a good sequence right after a bad byte survive; a cut-short
            // E2 82 becomes two replacements.
            ++at;
        } else {
            out += text.substr(at, length);
            at += length;
        }
    }
    return out;
}

} // namespace tesmora::palette
