#pragma once

#include "core/colour.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace tesmora {

// A list of colours to pick from, as a palette file or a picture gives it.
// The colours keep the file's order; a text palette keeps its repeats too,
// since its author may lay out ramps that share a colour.
struct Palette {
    std::string name; // UTF-8; empty when the file names none
    std::vector<Colour> colours;

    friend bool operator==(const Palette&, const Palette&) = default;
};

namespace palette {

// The most colours a palette keeps: those of a longer file past the first
// kMaxColours are dropped once the whole file has been checked.
inline constexpr std::size_t kMaxColours = 4096;

// The largest palette file read, so a huge or endless file is refused after
// reading no more than this.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// Why a palette could not be read. The window says one thing for all of
// them; tests tell a deliberate refusal from an accidental one.
enum class Error {
    CannotOpen, // missing, unreadable, or not a regular file (a FIFO, a device, a directory)
    TooLarge, // more than kMaxFileBytes
    Unrecognised, // neither a palette's header, a list of hex colours nor a picture's signature
    Malformed, // a line its format does not allow, a line missing, a count that disagrees
    OutOfRange, // a number beyond what its place allows
    NotUtf8, // a name that is not UTF-8
    BadPicture, // a picture's signature, but not a picture Open reads
};

// A whole palette, or why there is none: never part of one.
using Result = std::variant<Palette, Error>;

} // namespace palette
} // namespace tesmora
