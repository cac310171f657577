#include "recovery/history.h"

#include <stdexcept>

namespace tesmora::recovery {

namespace {

// A heap block's own bookkeeping, counted so many small steps are not
// undercounted.
constexpr std::size_t kAllocationOverhead = 16;

} // namespace

std::size_t History::costOf(const Entry& entry) noexcept
{
    std::size_t cost = sizeof(Entry);
    if (entry.packed.capacity() > std::string().capacity())
        cost += entry.packed.capacity() + kAllocationOverhead;
    return cost;
}

void History::push(const Step& step)
{
    Entry entry;
    entry.timeMs = step.info.timeMs;
    entry.file = step.info.file;
    entry.kind = step.info.kind;
    entry.tool = step.info.tool;
    entry.modified = step.info.modified;
    if (!m_entries.empty() && *m_entries.back().fileName == step.info.fileName) {
        entry.fileName = m_entries.back().fileName;
    } else {
        entry.fileName = std::make_shared<const std::string>(step.info.fileName);
        m_bytes += step.info.fileName.capacity() + sizeof(std::string) + 2 * kAllocationOverhead;
    }
    format::ImagePacker::Packed packed = m_packer.pack(step.image);
    entry.form = packed.form;
    entry.packed = std::move(packed.bytes);
    entry.packed.shrink_to_fit();
    m_bytes += costOf(entry);
    m_entries.push_back(std::move(entry));
    m_newest = step.image;
    while (m_bytes > m_budget && m_entries.size() > 1)
        mergeOldest();
}

void History::mergeOldest()
{
    // The second oldest takes the place of the oldest, so it must stand on
    // its own: rebuild its image and keep it whole.
    Entry& next = m_entries[1];
    if (next.form != format::ImageForm::Whole) {
        Image image{};
        format::unpackImage(m_entries[0].packed, m_entries[0].form, image);
        format::unpackImage(next.packed, next.form, image);
        m_bytes -= costOf(next);
        next.packed = format::packImage(image, nullptr).bytes;
        next.packed.shrink_to_fit();
        next.form = format::ImageForm::Whole;
        m_bytes += costOf(next);
    }
    const Entry& oldest = m_entries.front();
    m_bytes -= costOf(oldest);
    if (oldest.fileName.use_count() == 1)
        m_bytes -= oldest.fileName->capacity() + sizeof(std::string) + 2 * kAllocationOverhead;
    m_entries.pop_front();
    ++m_merged;
}

void History::clear()
{
    m_entries.clear();
    m_packer.reset();
    m_newest = Image{};
    m_bytes = 0;
    m_merged = 0;
}

StepInfo History::infoOf(const Entry& entry) const
{
    return StepInfo{entry.kind, entry.tool, entry.timeMs, *entry.fileName, entry.file, entry.modified};
}

StepInfo History::info(std::size_t index) const
{
    if (index >= m_entries.size())
        throw std::out_of_range("History::info");
    return infoOf(m_entries[m_entries.size() - 1 - index]);
}

std::size_t History::keyAtOrBefore(std::size_t position) const noexcept
{
    // The oldest entry is always whole, so this ends.
    while (m_entries[position].form != format::ImageForm::Whole)
        --position;
    return position;
}

Image History::image(std::size_t index) const
{
    if (index >= m_entries.size())
        throw std::out_of_range("History::image");
    if (index == 0)
        return m_newest;
    const std::size_t position = m_entries.size() - 1 - index;
    format::Planes planes{};
    for (std::size_t at = keyAtOrBefore(position); at <= position; ++at)
        format::unpackPlanes(m_entries[at].packed, m_entries[at].form, planes);
    return format::imageOfPlanes(planes);
}

void History::forEachOldestFirst(const std::function<void(const Step&)>& visit) const
{
    Step step;
    for (const Entry& entry : m_entries) {
        format::unpackImage(entry.packed, entry.form, step.image);
        step.info = infoOf(entry);
        visit(step);
    }
}

} // namespace tesmora::recovery
