#include "recovery/history.h"

#include <algorithm>
#include <stdexcept>

namespace tesmora::recovery {

namespace {

// A heap block's own bookkeeping, counted so many small steps are not
// undercounted.
constexpr std::size_t kAllocationOverhead = 16;

// Steps rebuilt one after another when a whole history is copied: one key
// interval's records are read at a time.
constexpr std::size_t kVisitBatch = format::kKeyInterval;

using Views = std::vector<std::optional<std::string_view>>;

} // namespace

History::History(std::size_t budgetBytes, std::shared_ptr<const RecordFile> records) :
    m_budget(budgetBytes), m_records(std::move(records))
{
}

std::size_t History::costOf(const std::string& bytes) noexcept
{
    std::size_t cost = sizeof(std::string);
    if (bytes.capacity() > std::string().capacity())
        cost += bytes.capacity() + 1 + kAllocationOverhead;
    return cost;
}

std::size_t History::costOf(const Document& document) noexcept
{
    return sizeof(Document) - sizeof(std::string) + costOf(document.fileName);
}

format::ImagePacker::Packed History::pack(const Image& image) const
{
    const bool whole = m_entries.empty() || m_sinceKey >= format::kKeyInterval;
    return format::packImage(image, whole ? nullptr : &m_newest);
}

void History::push(const Step& step, format::ImagePacker::Packed packed, std::optional<RecordPlace> place)
{
    // The oldest step must stand on its own.
    if (m_entries.empty() && packed.form != format::ImageForm::Whole) {
        packed = format::packImage(step.image, nullptr);
        place.reset();
    }
    const StepInfo& info = step.info;
    if (m_documents.empty() || m_documents.back().fileName != info.fileName || m_documents.back().file != info.file) {
        m_documents.push_back({info.fileName, info.file});
        m_bytes += costOf(m_documents.back());
    }
    Entry entry;
    entry.timeMs = info.timeMs;
    entry.document = m_firstDocument + static_cast<std::uint32_t>(m_documents.size() - 1);
    entry.kind = info.kind;
    entry.tool = info.tool ? static_cast<std::uint8_t>(*info.tool) : kNoTool;
    entry.modified = info.modified;
    entry.form = packed.form;
    if (place && m_records) {
        entry.recordOffset = place->offset;
        entry.recordBytes = place->bytes;
    }
    m_entries.push_back(entry);
    m_bytes += sizeof(Entry);
    packed.bytes.shrink_to_fit();
    m_bytes += costOf(packed.bytes);
    m_packed.push_back(std::move(packed.bytes));
    m_newest = step.image;
    m_sinceKey = packed.form == format::ImageForm::Whole ? 1 : m_sinceKey + 1;
    holdToBudget();
}

void History::replaceNewest(const Step& step, format::ImagePacker::Packed packed, std::optional<RecordPlace> place)
{
    // The newest step is always in memory; the one before it stays what it
    // was, and a whole image stands on its own.
    if (packed.form == format::ImageForm::Whole && m_entries.size() > 1 && !m_packed.empty()) {
        m_bytes -= sizeof(Entry) + costOf(m_packed.back());
        m_entries.pop_back();
        m_packed.pop_back();
        if (m_rebuiltPlace && *m_rebuiltPlace >= m_merged + m_entries.size())
            m_rebuiltPlace.reset();
    }
    push(step, std::move(packed), place);
}

void History::holdToBudget()
{
    while (m_bytes > m_budget && !m_packed.empty()) {
        if (m_entries[firstInMemory()].recorded()) {
            // The journal holds it: it can go from memory and come back.
            m_bytes -= costOf(m_packed.front());
            m_packed.pop_front();
        } else if (m_entries.size() > 1) {
            mergeOldest();
        } else {
            break;
        }
    }
}

void History::mergeOldest()
{
    // The oldest step goes alone when its packed image is in memory. Steps
    // held only by the journal take little memory each, so they go together:
    // up to the next that stands on its own, or the first held in memory,
    // rather than an image rebuilt for every one.
    std::size_t count = 1;
    if (firstInMemory() > 0) {
        while (count < firstInMemory() && m_entries[count].form != format::ImageForm::Whole)
            ++count;
    }
    // The step that becomes the oldest must stand on its own: it is then in
    // memory, so it is rebuilt and kept whole. Its record holds a change, so
    // it no longer has one.
    Entry& next = m_entries[count];
    if (next.form != format::ImageForm::Whole) {
        rebuild(count);
        std::string& packed = m_packed[count - firstInMemory()];
        m_bytes -= costOf(packed);
        packed = format::packImage(format::imageOfPlanes(m_rebuilt), nullptr).bytes;
        packed.shrink_to_fit();
        m_bytes += costOf(packed);
        next.form = format::ImageForm::Whole;
        next.recordOffset = kNoRecord;
    }
    for (std::size_t n = 0; n < count; ++n)
        popOldest();
    m_merged += count;
}

void History::popOldest()
{
    if (firstInMemory() == 0) {
        m_bytes -= costOf(m_packed.front());
        m_packed.pop_front();
    }
    m_entries.pop_front();
    m_bytes -= sizeof(Entry);
    // Documents are kept in the order of their steps: the oldest goes with
    // its last step.
    while (!m_documents.empty() && (m_entries.empty() || m_entries.front().document != m_firstDocument)) {
        m_bytes -= costOf(m_documents.front());
        m_documents.pop_front();
        ++m_firstDocument;
    }
}

void History::clear()
{
    m_entries.clear();
    m_packed.clear();
    m_documents.clear();
    m_firstDocument = 0;
    m_newest = Image{};
    m_sinceKey = format::kKeyInterval;
    m_bytes = 0;
    m_merged = 0;
    m_rebuiltPlace.reset();
}

StepInfo History::infoOf(const Entry& entry) const
{
    const Document& document = m_documents[entry.document - m_firstDocument];
    StepInfo info;
    info.kind = entry.kind;
    if (entry.tool != kNoTool)
        info.tool = static_cast<Tool>(entry.tool);
    info.timeMs = entry.timeMs;
    info.fileName = document.fileName;
    info.file = document.file;
    info.modified = entry.modified;
    return info;
}

StepInfo History::info(std::size_t index) const
{
    if (index >= m_entries.size())
        throw std::out_of_range("History::info");
    return infoOf(m_entries[positionOf(index)]);
}

std::size_t History::keyAtOrBefore(std::size_t position) const noexcept
{
    // The oldest entry is always whole, so this ends.
    while (m_entries[position].form != format::ImageForm::Whole)
        --position;
    return position;
}

bool History::packedOf(std::size_t first, std::size_t last, std::string& buffer, Views& out) const
{
    out.assign(last + 1 - first, std::nullopt);
    // Room for every record first, so the views into the buffer stay put.
    const std::size_t inMemory = firstInMemory();
    std::size_t recordBytes = 0;
    for (std::size_t p = first; p <= last && p < inMemory; ++p)
        recordBytes += m_entries[p].recordBytes;
    buffer.clear();
    buffer.reserve(recordBytes);
    bool whole = true;
    // Records written one after another lie one after another: each run of
    // them is read at once.
    std::size_t p = first;
    while (p <= last && p < inMemory) {
        const std::size_t runStart = p;
        const std::uint64_t offset = m_entries[p].recordOffset;
        std::uint64_t end = m_entries[p].place().end();
        for (++p; p <= last && p < inMemory && m_entries[p].recordOffset == end; ++p)
            end = m_entries[p].place().end();
        const std::size_t at = buffer.size();
        if (!m_records || !m_records->read(offset, static_cast<std::size_t>(end - offset), buffer)) {
            whole = false;
            continue;
        }
        for (std::size_t q = runStart; q < p; ++q) {
            const Entry& entry = m_entries[q];
            const std::string_view record =
                std::string_view(buffer).substr(at + (entry.recordOffset - offset), entry.recordBytes);
            const std::optional<format::Payload> payload = payloadOfRecord(record);
            if (payload && payload->form == entry.form)
                out[q - first] = payload->packedImage;
            else
                whole = false;
        }
    }
    for (; p <= last; ++p)
        out[p - first] = std::string_view(m_packed[p - inMemory]);
    return whole;
}

void History::rebuild(std::size_t position) const
{
    const std::uint64_t place = m_merged + position;
    const std::size_t key = keyAtOrBefore(position);
    std::optional<std::size_t> cached;
    if (m_rebuiltPlace && *m_rebuiltPlace >= m_merged && *m_rebuiltPlace - m_merged < m_entries.size())
        cached = static_cast<std::size_t>(*m_rebuiltPlace - m_merged);
    if (cached == position)
        return;
    Views views;
    // A change XORed in again is taken out again: going back from the image
    // last rebuilt, within its key interval, is one change a step, as when
    // a list is read downwards.
    if (cached && *cached > position && keyAtOrBefore(*cached) == key && *cached - position <= position - key) {
        if (packedOf(position + 1, *cached, m_readBuffer, views)) {
            for (std::size_t p = *cached; p > position; --p)
                format::unpackPlanes(*views[p - position - 1], m_entries[p].form, m_rebuilt);
            m_rebuiltPlace = place;
            return;
        }
    }
    std::size_t from = key;
    if (cached && *cached >= key && *cached < position)
        from = *cached + 1;
    else
        m_rebuilt.fill(0);
    if (packedOf(from, position, m_readBuffer, views)) {
        for (std::size_t p = from; p <= position; ++p)
            format::unpackPlanes(*views[p - from], m_entries[p].form, m_rebuilt);
        m_rebuiltPlace = place;
        return;
    }
    // A change that cannot be read ends what can be rebuilt, up to the next
    // whole image; such an image is no start for the next one.
    for (std::size_t p = from; p <= position && views[p - from]; ++p)
        format::unpackPlanes(*views[p - from], m_entries[p].form, m_rebuilt);
    m_rebuiltPlace.reset();
}

Image History::image(std::size_t index) const
{
    if (index >= m_entries.size())
        throw std::out_of_range("History::image");
    if (index == 0)
        return m_newest;
    rebuild(positionOf(index));
    return format::imageOfPlanes(m_rebuilt);
}

void History::visitFrom(std::size_t first, const std::function<void(const Step&)>& visit) const
{
    if (first >= m_entries.size())
        return;
    // A buffer of its own: visit may look at this history too.
    std::string buffer;
    Views views;
    format::Planes planes{};
    Step step;
    // Set by a change that cannot be read, until the next whole image.
    bool broken = false;
    for (std::size_t batch = keyAtOrBefore(first); batch < m_entries.size(); batch += kVisitBatch) {
        const std::size_t last = std::min(m_entries.size(), batch + kVisitBatch) - 1;
        packedOf(batch, last, buffer, views);
        for (std::size_t p = batch; p <= last; ++p) {
            const std::optional<std::string_view>& packed = views[p - batch];
            const bool whole = m_entries[p].form == format::ImageForm::Whole;
            if (packed && (whole || !broken)) {
                format::unpackPlanes(*packed, m_entries[p].form, planes);
                broken = false;
            } else if (!packed) {
                broken = true;
            }
            if (p < first)
                continue;
            step.info = infoOf(m_entries[p]);
            step.image = format::imageOfPlanes(planes);
            visit(step);
        }
    }
}

void History::forEachOldestFirst(const std::function<void(const Step&)>& visit) const { visitFrom(0, visit); }

void History::forEachOldestFirst(std::size_t count, const std::function<void(const Step&)>& visit) const
{
    visitFrom(m_entries.size() - std::min(count, m_entries.size()), visit);
}

} // namespace tesmora::recovery
