/*
 * Keeps the recent colours in one small file inside a folder the caller names. Both directions
 * build the path with pathIn(), so what is saved is what is loaded next, while RecentColours
 * itself converts to and from text.
 */
#include "palette/files/recent_colours_file.h"

#include "disk/atomic_file.h"
#include "disk/bounded_file.h"

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace tesmora::palette {

namespace {

// Larger than any list toText() writes, small enough to read in one go.
constexpr std::size_t kMaxBytes = 1024;

std::string pathIn(const std::string& folder) { return folder + '/' + std::string(kRecentColoursFile); }

} // namespace

RecentColours loadRecentColours(const std::string& folder)
{
    const std::variant<std::vector<std::uint8_t>, BoundedReadError> bytes = readBoundedFile(pathIn(folder), kMaxBytes);
    const auto* text = std::get_if<std::vector<std::uint8_t>>(&bytes);
    // Any read error, a file over kMaxBytes included, ends as an empty list, so a first run needs
    // no special case.
    if (text == nullptr)
        return {};
    return RecentColours::fromText(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

bool saveRecentColours(const std::string& folder, const RecentColours& recent)
{
    // Held in a local because the span below only points into it.
    const std::string text = recent.toText();
    return writeFileAtomically(
        pathIn(folder), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace tesmora::palette
