#pragma once

#include "recovery/journal_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace tesmora::recovery {

// A state folder of its own under the system's temporary folder, removed
// afterwards, so a benchmark's journals never meet the user's.
struct TempState {
    explicit TempState(std::string_view prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            root = pattern;
    }
    ~TempState()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;

    JournalFolder folder() const
    {
        auto opened = JournalFolder::open({(root / "state").string(), std::nullopt});
        if (!std::holds_alternative<JournalFolder>(opened))
            std::abort();
        return std::move(std::get<JournalFolder>(opened));
    }
    std::filesystem::path root;
};

} // namespace tesmora::recovery
