#pragma once

#include <string>
#include <string_view>

namespace tesmora::recovery {

// How journals are named in their folder. Every run names its own
// "run-SECONDS-PID-RANDOM.tsj"; scans read no other name, so anything else
// in the folder is never offered, set aside or removed as a journal.
std::string newJournalName();
bool isJournalName(std::string_view name) noexcept;

// A run's journal while it is being filled with the steps of an abandoned
// journal it adopts: its own name with this suffix. No scan counts it, so a
// run killed during the copy leaves the abandoned journal the only one
// offered; once whole, the copy takes the abandoned journal's place in one
// rename (JournalWriter::finishAdoption).
inline constexpr std::string_view kFillingSuffix = ".filling";
// A journal name with kFillingSuffix.
bool isFillingName(std::string_view name) noexcept;

} // namespace tesmora::recovery
