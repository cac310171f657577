#pragma once

#include "core/colour.h"
#include "palette/palette.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

// What the text palettes share: their lines, the fields of a line, numbers
// and colours.

namespace tesmora::palette {

// The bytes of a text palette as text: a UTF-8 byte order mark at the start,
// which some editors write, is passed over.
std::string_view textOf(std::span<const std::uint8_t> bytes) noexcept;

// The lines of a text palette, one at a time. Lines end with LF or CR LF;
// the last may end without either, and an end of line at the very end does
// not begin another line.
class LineReader {
public:
    explicit LineReader(std::string_view text) noexcept : m_rest(text) { }

    // The next line without its end; nothing after the last.
    std::optional<std::string_view> next() noexcept;

private:
    std::string_view m_rest;
    bool m_done = false;
};

// Spaces and tabs separate the fields of a line.
constexpr bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) noexcept;

// True when the line holds a control character other than a tab (a NUL, a
// lone CR, an escape): no palette has one, whatever else the file is.
bool hasControlCharacter(std::string_view line) noexcept;

// The fields of a line separated by blanks, taken from the front.
class Fields {
public:
    explicit Fields(std::string_view line) noexcept : m_rest(line) { }

    // The next field; nothing when only blanks are left.
    std::optional<std::string_view> next() noexcept;
    // What follows the fields taken so far, without blanks around it.
    std::string_view rest() const noexcept { return trimmed(m_rest); }

private:
    std::string_view m_rest;
};

// A field read as a decimal number from 0 to max: Malformed for anything but
// digits, OutOfRange for a number beyond max (a minus sign before digits
// included), however many digits it has.
std::variant<unsigned, Error> numberOf(std::string_view field, unsigned max) noexcept;

// Whether a colour's fields end with an alpha value.
enum class Alpha { Without, With };

// A colour from the next three fields, red, green and blue from 0 to 255,
// and a fourth, alpha, when asked: a colour under half opacity is olive, the
// editor's transparent colour, as in pictures with alpha.
std::variant<Colour, Error> colourOf(Fields& fields, Alpha alpha) noexcept;

} // namespace tesmora::palette
