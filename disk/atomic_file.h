#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tesmora {

// Writes the bytes to a new file beside path and renames it over path, so
// whatever was there stays whole until the new contents are safely on disk.
// The new file has no name while it is written (O_TMPFILE): a process killed
// meanwhile leaves nothing behind. Once its bytes are synced it is linked
// under a temporary name and at once renamed over path, the one moment
// a kill leaves that temporary file, whole, beside the untouched old one.
// Where the file system cannot make a file without a name, it is a named
// temporary from the start.
// Every short write is an error: a full disk never leaves a cut-off file.
// Saving is refused wherever writing into the old file directly would be.
// A link is followed, even a dangling one, and stays a link; the new file
// keeps the old one's permissions and, as far as the process may give them,
// its owner and group; a file that was not there gets what the umask leaves
// of 0666, and the process's umask is never changed to learn it. The path is
// the file system's own bytes.
// Returns false, leaving no temporary file behind, when any step fails; a
// failure to record the rename in the folder is reported too, although the
// new file is then already in place.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace tesmora
