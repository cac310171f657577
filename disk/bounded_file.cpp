#include "disk/bounded_file.h"

#include "disk/file_source.h"

#include <memory>
#include <span>

namespace tesmora {

std::variant<std::vector<std::uint8_t>, BoundedReadError> readBoundedFile(const std::string& path, std::size_t limit)
{
    // The file source opens without waiting for a FIFO's writer and refuses
    // all but regular files by their descriptor.
    const std::unique_ptr<FileSource> source = FileSource::open(path);
    if (!source)
        return BoundedReadError::CannotOpen;
    if (source->size() > limit)
        return BoundedReadError::TooLarge;
    // A file that shrinks meanwhile gives fewer bytes, one that grows no
    // more than its size when it was opened.
    const std::span<const std::uint8_t> bytes = source->read(0, static_cast<std::size_t>(source->size()));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace tesmora
