#pragma once

#include "core/colour.h"
#include "core/image_size.h"
#include "core/steps.h"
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

// What the user did: the one list of steps is core/steps.h.
using tesmora::kLastStepKind;
using tesmora::StepKind;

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
