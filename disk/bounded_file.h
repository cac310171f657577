#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tesmora {

// Why readBoundedFile() gave no bytes.
enum class BoundedReadError {
    CannotOpen, // missing, unreadable, or not a regular file (a FIFO, a device, a socket, a directory)
    TooLarge, // more than the limit
};

// The bytes of a regular file of at most limit bytes. CannotOpen, without
// waiting, for anything else at path or when it cannot be opened; TooLarge,
// reading nothing, when the file is larger than limit. No more than limit
// bytes are ever read, so neither an endless nor a huge file can hold the
// caller up.
std::variant<std::vector<std::uint8_t>, BoundedReadError> readBoundedFile(const std::string& path, std::size_t limit);

} // namespace tesmora
