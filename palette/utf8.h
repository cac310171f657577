#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tesmora::palette {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when none
// starts there: a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate or anything past U+10FFFF.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) noexcept;

// True when the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text) noexcept;

// The text with every byte that starts no well-formed sequence replaced by
// U+FFFD, so it can be written where UTF-8 is required.
std::string validUtf8(std::string_view text);

} // namespace tesmora::palette
