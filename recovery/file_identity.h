#pragma once

#include "recovery/step.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::recovery {

// A file on disk told apart from any other file, or from itself rewritten.
//
// Device, inode, size and modification time alone do not tell: a program
// may put the old modification time back (cp -p, an editor that keeps
// times), and on a file system with coarse times a rewrite within the same
// tick keeps it anyway. The change time cannot be put back, but it is as
// coarse there, some file systems keep no true one, and it moves on chmod,
// a new link or an extended attribute, none of which change a pixel. What
// a restore must know is whether Save would write over bytes this run never
// saw, so the identity also carries a digest of the bytes themselves, taken
// right after the run read or wrote them and checked by reading the file
// again, only once everything else already matches.
//
// The digest is 64-bit FNV-1a: no defence against changes made to collide,
// but whoever can write the file needs none, and it misses an accidental
// change once in 2^64.

// Files larger than this are not read again for a digest; their identity
// rests on the rest, as before digests were kept. An icon is a few KiB.
inline constexpr std::int64_t kMaxDigestedBytes = std::int64_t{64} << 20;

std::uint64_t contentDigest(std::string_view bytes) noexcept;

// The identity of the file at path now, without following a last link, and
// the digest of what reading path gives, when that is a regular file of at
// most kMaxDigestedBytes. Nothing when path cannot be examined.
std::optional<FileIdentity> currentIdentity(const std::string& path);

// Whether the file at path is still the one recorded: the same file, size
// and modification time, and when a digest was recorded, the same bytes.
bool isSameFile(const FileIdentity& recorded, const std::string& path);

} // namespace tesmora::recovery
