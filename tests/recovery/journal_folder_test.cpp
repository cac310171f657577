// Where the journals live, and the folders refused: a journal folder guards
// unsaved work, so one that others could read or swap is not used.

#include "recovery/journal_folder.h"
#include "recovery_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::recovery {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// lstat looks at a link itself and not at its target. The mask drops the file type but keeps the
// set-id and sticky bits, so a directory's 040700 comes back as 0700. If lstat fails, the test is
// marked failed and the result is 0.
unsigned modeOf(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777u;
}

TEST(JournalFolder, MakesMissingFoldersPrivate)
{
    TempFolder temp;
    auto opened = JournalFolder::open(temp.environment());
    // The message after << is evaluated only when the assertion fails; otherwise std::get would
    // throw, as the variant then holds a folder.
    ASSERT_TRUE(std::holds_alternative<JournalFolder>(opened)) << std::get<FolderError>(opened).describe();
    EXPECT_EQ(std::get<JournalFolder>(opened).path(), temp.journals().string());
    EXPECT_EQ(modeOf(temp.journals()), 0700u);
    // The parent was missing as well, and must be made just as private as the journal folder
    // itself.
    EXPECT_EQ(modeOf(temp.path() / "state"), 0700u);
    // A second run opens the same folder.
    EXPECT_TRUE(std::holds_alternative<JournalFolder>(JournalFolder::open(temp.environment())));
}

TEST(JournalFolder, FollowsTheEnvironment)
{
    TempFolder temp;
    // This folder does not exist yet, so the first case to fall back on home has to make each
    // level down to tesmora. Later cases open the same folder again.
    const std::string home = (temp.path() / "home").string();
    struct Case {
        const char* what;
        JournalEnvironment environment;
        std::optional<fs::path> expected; // none: no folder at all
    };
    // An absolute state home comes first, then .local/state under an absolute home. A relative
    // path would depend on the directory the program was started in, so it counts as unset.
    const Case cases[] = {
        {"state home wins", {(temp.path() / "xdg").string(), home}, temp.path() / "xdg" / "tesmora"},
        {"a relative state home is ignored", {"relative/state", home}, fs::path(home) / ".local/state/tesmora"},
        {"an empty state home is ignored", {"", home}, fs::path(home) / ".local/state/tesmora"},
        {"home alone", {std::nullopt, home}, fs::path(home) / ".local/state/tesmora"},
        {"nothing absolute", {"state", "home"}, std::nullopt},
        {"nothing set", {std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto opened = JournalFolder::open(c.environment);
        if (c.expected) {
            ASSERT_TRUE(std::holds_alternative<JournalFolder>(opened)) << std::get<FolderError>(opened).describe();
            EXPECT_EQ(std::get<JournalFolder>(opened).path(), c.expected->string());
        } else {
            ASSERT_TRUE(std::holds_alternative<FolderError>(opened));
            // With no usable path there is nothing to try, and the reason must say so rather than
            // report a failed creation.
            EXPECT_EQ(std::get<FolderError>(opened).reason, FolderError::Reason::NoHome);
        }
    }
}

TEST(JournalFolder, RefusesFoldersOthersCouldReachOrSwap)
{
    using Reason = FolderError::Reason;
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture; what they need comes in as the
        // two paths.
        void (*plant)(const fs::path& journals, const fs::path& elsewhere);
        Reason reason;
    };
    const Case cases[] = {
        {"a symbolic link to a private folder",
            [](const fs::path& journals, const fs::path& elsewhere) {
                // The target is made private so that the link alone can be the reason for refusal.
                fs::create_directories(elsewhere);
                fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
                fs::create_directories(journals.parent_path());
                fs::create_directory_symlink(elsewhere, journals);
            },
            Reason::SymbolicLink},
        {"a folder others may read",
            [](const fs::path& journals, const fs::path&) {
                fs::create_directories(journals);
                // Set explicitly, because the mode that create_directories gives depends on the
                // umask.
                fs::permissions(journals, fs::perms(0755), fs::perm_options::replace);
            },
            Reason::OpenToOthers},
        {"a folder its group may write",
            [](const fs::path& journals, const fs::path&) {
                fs::create_directories(journals);
                // The group may write but not read, so a check for read access alone would let
                // this through.
                fs::permissions(journals, fs::perms(0720), fs::perm_options::replace);
            },
            Reason::OpenToOthers},
        {"a plain file",
            [](const fs::path& journals, const fs::path&) {
                fs::create_directories(journals.parent_path());
                testing::writeFile(journals, "not a folder");
            },
            Reason::NotADirectory},
        {"a dangling link",
            [](const fs::path& journals, const fs::path& elsewhere) {
                // The target is not created here, so the link must be noticed itself and not taken
                // for a missing folder.
                fs::create_directories(journals.parent_path());
                fs::create_symlink(elsewhere, journals);
            },
            Reason::SymbolicLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so nothing planted by an earlier one is in the way.
        TempFolder temp;
        c.plant(temp.journals(), temp.path() / "elsewhere");
        auto opened = JournalFolder::open(temp.environment());
        ASSERT_TRUE(std::holds_alternative<FolderError>(opened));
        const FolderError& error = std::get<FolderError>(opened);
        EXPECT_EQ(error.reason, c.reason) << error.describe();
        // The error names the path that was asked for, not the target of a link.
        EXPECT_EQ(error.path, temp.journals().string());
        // Refused, not repaired: the folder is left as it was found.
        if (c.reason == Reason::OpenToOthers) {
            // 0755 leaves 055 under this mask and 0720 leaves 020; a folder repaired to 0700 would
            // leave 0.
            EXPECT_NE(modeOf(temp.journals()) & 077u, 0u);
        }
    }
}

TEST(JournalFolder, RefusesAnotherUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    TempFolder temp;
    fs::create_directories(temp.journals());
    // The mode is private, so ownership is the one thing left to refuse.
    fs::permissions(temp.journals(), fs::perms::owner_all, fs::perm_options::replace);
    // The test runs as root at this point, so any owner but user 0 makes the folder someone
    // else's.
    ASSERT_EQ(::chown(temp.journals().c_str(), 65534, 65534), 0);
    auto opened = JournalFolder::open(temp.environment());
    ASSERT_TRUE(std::holds_alternative<FolderError>(opened));
    EXPECT_EQ(std::get<FolderError>(opened).reason, FolderError::Reason::NotOwned);
}

TEST(JournalFolder, ReportsAFolderThatCannotBeMade)
{
    TempFolder temp;
    // The state home is a file, so nothing can be made below it.
    testing::writeFile(temp.path() / "state", "");
    auto opened = JournalFolder::open(temp.environment());
    ASSERT_TRUE(std::holds_alternative<FolderError>(opened));
    const FolderError& error = std::get<FolderError>(opened);
    EXPECT_EQ(error.reason, FolderError::Reason::CannotCreate);
    // The system's error number must be kept for the caller.
    EXPECT_NE(error.errorNumber, 0);
    // The description gives the full journal path, although it is the parent that blocks it.
    EXPECT_NE(error.describe().find(temp.journals().string()), std::string::npos);
}

} // namespace
} // namespace tesmora::recovery
