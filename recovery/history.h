#pragma once

#include "recovery/journal_format.h"
#include "recovery/step.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tesmora::recovery {

// Every step of the current image, held compactly: each step's image as a
// packed change from the one before, with a whole image every
// format::kKeyInterval steps. Getting any step's image back inflates at most
// that many small streams.
//
// Memory is bounded: when the steps outgrow the budget the oldest are merged
// into the step after them (that step becomes a whole image), and
// mergedSteps() says how many went.
class History {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{16} << 20;

    explicit History(std::size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) { }

    void push(const Step& step);
    // A new image (New, Open, a restored step) starts a new history.
    void clear();

    std::size_t size() const noexcept { return m_entries.size(); }
    bool empty() const noexcept { return m_entries.empty(); }

    // Index 0 is the newest step, size() - 1 the oldest kept.
    StepInfo info(std::size_t index) const;
    Image image(std::size_t index) const;
    Step step(std::size_t index) const { return {info(index), image(index)}; }
    const Image& newestImage() const noexcept { return m_newest; }

    // Steps merged away to stay within the budget; the history then starts
    // at the oldest step kept.
    std::uint64_t mergedSteps() const noexcept { return m_merged; }

    // Oldest first, each image rebuilt once: for copying a whole history.
    void forEachOldestFirst(const std::function<void(const Step&)>& visit) const;

    // What the steps take on the heap, near enough to hold the budget to.
    std::size_t memoryBytes() const noexcept { return m_bytes; }

private:
    struct Entry {
        std::int64_t timeMs = 0;
        std::optional<FileIdentity> file;
        // Consecutive steps of one file share its name.
        std::shared_ptr<const std::string> fileName;
        std::string packed;
        StepKind kind = StepKind::Stroke;
        std::optional<Tool> tool;
        bool modified = false;
        format::ImageForm form = format::ImageForm::Whole;
    };
    static std::size_t costOf(const Entry& entry) noexcept;
    StepInfo infoOf(const Entry& entry) const;
    std::size_t keyAtOrBefore(std::size_t position) const noexcept;
    void mergeOldest();

    std::size_t m_budget;
    std::deque<Entry> m_entries; // oldest first
    format::ImagePacker m_packer;
    Image m_newest{};
    std::size_t m_bytes = 0;
    std::uint64_t m_merged = 0;
};

} // namespace tesmora::recovery
