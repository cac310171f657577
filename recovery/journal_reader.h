#pragma once

#include "recovery/history.h"
#include "recovery/journal_folder.h"
#include "recovery/step.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::recovery {

// A journal left behind by a run that ended without closing its window.
struct JournalSummary {
    std::string name; // the file's name in the journal folder
    std::size_t steps = 0; // whole steps, all before any damage
    // Those of them from the one that started the last image (its New, Open
    // or drop) on: the steps its history shows once restored.
    std::size_t imageSteps = 0;
    StepInfo last; // the last whole step: its time, file name, kind
    // Bytes follow the last whole step that are no record: a write torn by
    // the crash, or damage. The steps before it are still good.
    bool damaged = false;
};

// The journals no live run holds (each run keeps an exclusive lock on its
// own) that have at least one whole step, the most recent work first.
// Anything else in the folder is passed over and left alone: links, folders,
// devices, files of other users, files of a newer format, files without a
// whole step. Only the steps' frames and fields are read, no image.
std::vector<JournalSummary> findAbandoned(const JournalFolder& folder);

// The image of a journal's last whole step.
std::optional<Image> lastImage(const JournalFolder& folder, std::string_view name);

// All whole steps of a journal, for the history or for adopting into this
// run's journal (Recorder::adopt, whose copy takes the journal's place once
// whole). The history reads its old steps back from the file, which it keeps
// open, unlocked, for its life, and knows where the journal lies. Nothing
// when the journal is live, gone, not a journal of ours or has no whole step.
std::optional<History> loadJournal(
    const JournalFolder& folder, std::string_view name, std::size_t budgetBytes = History::kDefaultBudget);

// Removes an abandoned journal. True when it is gone, also when it was gone
// before (adopted, the copy in its place, or removed by another run); false
// when it is live or not ours to remove.
bool discardJournal(const JournalFolder& folder, std::string_view name);

// Removes what runs killed while adopting a journal left behind: their own
// journals, still named with kFillingSuffix, each a partial copy of an
// abandoned journal that is still there. A live run's copy is locked and
// left alone.
void removeUnfinishedCopies(const JournalFolder& folder);

// The abandoned journals of ours that hold something but not one whole step:
// their header or first step is damaged, so findAbandoned passes them over.
// A file is taken for a journal of ours by its file magic or by the record
// magic where its first record starts, which one damaged byte cannot both
// spoil; a file with neither, one of a newer format, and one with nothing
// after its header are not counted.
std::vector<std::string> findUnreadable(const JournalFolder& folder);

// Renames each journal findUnreadable lists to its name with
// kSetAsideSuffix, which no scan takes for a journal, so it is reported
// once and still there for the user to keep or remove. Returns the names
// the journals have now.
std::vector<std::string> setAsideUnreadable(const JournalFolder& folder);
inline constexpr std::string_view kSetAsideSuffix = ".damaged";

} // namespace tesmora::recovery
