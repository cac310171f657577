#pragma once

#include "recovery/journal_format.h"
#include "recovery/record_file.h"
#include "recovery/step.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::recovery {

// Every step of the current image, held compactly: each step's image as a
// packed change from the one before, with a whole image every
// format::kKeyInterval steps. Getting any step's image back inflates at most
// that many small streams.
//
// The packed images are the journal's own: a step written to the journal
// keeps where its record lies, and its packed image may leave memory and be
// read back from there. Memory is bounded by the budget: past it, the oldest
// packed images held in memory that the journal also holds are let go, and
// nothing is forgotten; every step keeps only its info in memory, a few
// dozen bytes. Steps the journal does not hold (no journal, or one that
// could not be written) stay in memory, and when they outgrow the budget the
// oldest steps are merged into the step after them (that step becomes a
// whole image); mergedSteps() says how many went.
//
// Not safe to use from two threads at once: reading a step back keeps the
// last image it rebuilt, so the next row of a list costs one change.
class History {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{16} << 20;

    // records: the journal that holds the steps pushed with a place.
    explicit History(std::size_t budgetBytes = kDefaultBudget, std::shared_ptr<const RecordFile> records = nullptr);

    // The next step's image packed as the history keeps it: against the
    // newest image, whole for the first step and every kKeyInterval steps.
    // The same bytes go to the journal, so a step is packed once.
    format::ImagePacker::Packed pack(const Image& image) const;
    // Keeps a step whose image pack() packed. With place, where the step's
    // record lies in the records file: its packed image may then leave
    // memory.
    void push(const Step& step, format::ImagePacker::Packed packed, std::optional<RecordPlace> place = std::nullopt);
    void push(const Step& step) { push(step, pack(step.image)); }
    // Keeps a step in place of the newest, whose image is packed whole: a
    // floating piece moved again is still the step that lifted it. A history
    // of one step keeps both.
    void replaceNewest(const Step& step, format::ImagePacker::Packed packed, std::optional<RecordPlace> place);
    // A new image (New, Open, a restored step) starts a new history.
    void clear();

    std::size_t size() const noexcept { return m_entries.size(); }
    bool empty() const noexcept { return m_entries.empty(); }

    // Index 0 is the newest step, size() - 1 the oldest kept. A step whose
    // record can no longer be read (its file damaged under us) shows the
    // last image before it that could be rebuilt, as do the steps after it up
    // to the next whole image.
    StepInfo info(std::size_t index) const;
    Image image(std::size_t index) const;
    Step step(std::size_t index) const { return {info(index), image(index)}; }
    const Image& newestImage() const noexcept { return m_newest; }

    // Steps merged away to stay within the budget; the history then starts
    // at the oldest step kept.
    std::uint64_t mergedSteps() const noexcept { return m_merged; }

    // Oldest first, each image rebuilt once: for copying a whole history.
    void forEachOldestFirst(const std::function<void(const Step&)>& visit) const;
    // The same for the newest `count` steps only.
    void forEachOldestFirst(std::size_t count, const std::function<void(const Step&)>& visit) const;

    // The journal the steps with a record are read back from; null when
    // there is none.
    const RecordFile* records() const noexcept { return m_records.get(); }

    // What the steps take on the heap, near enough to hold the budget to.
    std::size_t memoryBytes() const noexcept { return m_bytes; }
    // How many steps hold their packed image in memory.
    std::size_t stepsInMemory() const noexcept { return m_packed.size(); }

private:
    static constexpr std::uint64_t kNoRecord = ~std::uint64_t{0};
    static constexpr std::uint8_t kNoTool = 0xFF;

    // One step, apart from its packed image. Kept small: a long history has
    // one for every step it ever took.
    struct Entry {
        std::int64_t timeMs = 0;
        std::uint64_t recordOffset = kNoRecord;
        std::uint32_t recordBytes = 0;
        // Counted from the first document ever kept; consecutive steps of
        // one file share theirs.
        std::uint32_t document = 0;
        StepKind kind = StepKind::Stroke;
        std::uint8_t tool = kNoTool; // the Tool's number
        bool modified = false;
        format::ImageForm form = format::ImageForm::Whole;

        bool recorded() const noexcept { return recordOffset != kNoRecord; }
        RecordPlace place() const noexcept { return {recordOffset, recordBytes}; }
    };
    // The file a step belongs to.
    struct Document {
        std::string fileName;
        std::optional<FileIdentity> file;
    };

    static std::size_t costOf(const std::string& bytes) noexcept;
    static std::size_t costOf(const Document& document) noexcept;
    StepInfo infoOf(const Entry& entry) const;
    std::size_t positionOf(std::size_t index) const noexcept { return m_entries.size() - 1 - index; }
    std::size_t firstInMemory() const noexcept { return m_entries.size() - m_packed.size(); }
    std::size_t keyAtOrBefore(std::size_t position) const noexcept;
    // The packed images of the steps at positions first to last, from
    // memory or read back into buffer; none for a record that cannot be
    // read, and then false.
    bool packedOf(std::size_t first, std::size_t last, std::string& buffer,
        std::vector<std::optional<std::string_view>>& out) const;
    void rebuild(std::size_t position) const;
    void visitFrom(std::size_t first, const std::function<void(const Step&)>& visit) const;
    void holdToBudget();
    void mergeOldest();
    void popOldest();

    std::size_t m_budget;
    std::shared_ptr<const RecordFile> m_records;
    std::deque<Entry> m_entries; // oldest first
    // The packed images of the newest steps, m_packed.back() the newest's.
    // Every step without a record is among them.
    std::deque<std::string> m_packed;
    std::deque<Document> m_documents;
    std::uint32_t m_firstDocument = 0;
    Image m_newest{};
    unsigned m_sinceKey = format::kKeyInterval;
    std::size_t m_bytes = 0;
    std::uint64_t m_merged = 0;

    // The image last rebuilt, as planes, and its place counted from the
    // first step since clear(); records read back for it go to one buffer.
    mutable std::optional<std::uint64_t> m_rebuiltPlace;
    mutable format::Planes m_rebuilt{};
    mutable std::string m_readBuffer;
};

} // namespace tesmora::recovery
