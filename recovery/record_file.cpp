/*
 * Reads a journal's bytes back by offset and, separately, checks one whole record's bytes before
 * parsing them into a payload.
 */
#include "recovery/record_file.h"

#include <unistd.h>

#include <cerrno>

namespace tesmora::recovery {

RecordFile::~RecordFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RecordFile::read(std::uint64_t offset, std::size_t size, std::string& out) const
{
    const std::size_t start = out.size();
    out.resize(start + size);
    std::size_t done = 0;
    while (done < size) {
        // A read may come up short: if 60 of 100 bytes arrive, the next asks for 40 at offset +
        // 60.
        const ssize_t got = ::pread(m_fd, out.data() + start + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early; out then gets back the length it came with.
        if (got <= 0) {
            out.resize(start);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<format::Payload> payloadOfRecord(std::string_view record)
{
    // The lower bound keeps the unsigned subtraction below from wrapping around.
    if (record.size() < format::kRecordHeaderSize + format::kRecordTrailerSize || record.size() > format::kMaxRecord)
        return std::nullopt;
    const std::size_t length = record.size() - format::kRecordHeaderSize - format::kRecordTrailerSize;
    if (format::payloadLength(record) != length)
        return std::nullopt;
    const std::optional<std::string_view> payload = format::checkedPayload(record);
    if (!payload)
        return std::nullopt;
    return format::parsePayload(*payload);
}

} // namespace tesmora::recovery
