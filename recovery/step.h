#pragma once

#include "core/colour.h"
#include "core/image_size.h"
#include "core/tool.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tesmora::recovery {

inline constexpr std::size_t kPixelCount = static_cast<std::size_t>(kImageSize) * kImageSize;

// The whole image of one step, row-major.
using Image = std::array<Colour, kPixelCount>;

// What the user did. The numbers are written to journals: never renumber.
enum class StepKind : std::uint8_t {
    Stroke = 0,
    Fill = 1,
    Paste = 2,
    Drop = 3,
    Open = 4,
    New = 5,
    Undo = 6,
    Redo = 7,
    Restore = 8, // an older step brought back from the history
    Save = 9,
    FlipLeftRight = 10,
    FlipTopBottom = 11,
    RotateRight = 12,
    RotateLeft = 13,
    Rotate180 = 14,
    Shift = 15, // one pixel, any way round
    ReplaceColour = 16,
};
inline constexpr std::uint8_t kLastStepKind = 16;

// New, Open and a dropped file start a new image, and with it a new
// history: the steps before are another image's.
constexpr bool startsAnImage(StepKind kind) noexcept
{
    return kind == StepKind::New || kind == StepKind::Open || kind == StepKind::Drop;
}

// The file on disk as this run last read or saved it, so a recovery can tell
// whether the file changed behind the journal's back (see file_identity.h).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    // A digest of the file's bytes; none for a file too large to read
    // again, or in a journal written before digests were kept.
    std::optional<std::uint64_t> contentDigest = std::nullopt;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Everything about a step except its image.
struct StepInfo {
    StepKind kind = StepKind::Stroke;
    std::optional<Tool> tool; // set for strokes
    std::int64_t timeMs = 0; // wall clock, unix milliseconds
    std::string fileName; // raw bytes as the file system gave them, maybe not UTF-8
    std::optional<FileIdentity> file; // none for an image never read or saved
    bool modified = false;
    friend bool operator==(const StepInfo&, const StepInfo&) = default;
};

struct Step {
    StepInfo info;
    Image image{};
    friend bool operator==(const Step&, const Step&) = default;
};

// Now, in unix milliseconds, for stamping steps.
std::int64_t nowUnixMs() noexcept;

} // namespace tesmora::recovery
