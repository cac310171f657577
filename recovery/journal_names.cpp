/*
 * Makes journal names and tests them by shape alone, without looking in the folder.
 */
#include "recovery/journal_names.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace tesmora::recovery {

std::string newJournalName()
{
    std::uint64_t random = 0;
    // Does not wait for the entropy pool; if it gives too little, the clock stands in.
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
        random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char name[96];
    std::snprintf(name, sizeof name, "run-%lld-%ld-%016" PRIx64 ".tsj", static_cast<long long>(std::time(nullptr)),
        static_cast<long>(::getpid()), random);
    return name;
}

bool isJournalName(std::string_view name) noexcept
{
    // Refuses the bare 8-character "run-.tsj", and a slash, which could lead out of the folder.
    return name.size() > 8 && name.starts_with("run-") && name.ends_with(".tsj") &&
        name.find('/') == std::string_view::npos;
}

bool isFillingName(std::string_view name) noexcept
{
    // The suffix is tested first, so the subtraction cannot wrap on a shorter name.
    return name.ends_with(kFillingSuffix) && isJournalName(name.substr(0, name.size() - kFillingSuffix.size()));
}

} // namespace tesmora::recovery
