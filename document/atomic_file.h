#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tesmora {

// Writes the bytes to a new file beside path and renames it over path, so
// whatever was there stays whole until the new contents are safely on disk.
// Every short write is an error: a full disk never leaves a cut-off file.
// Returns false, leaving no temporary file behind, when any step fails.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace tesmora
