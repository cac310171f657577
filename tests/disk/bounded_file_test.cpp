// A file read whole within a limit: no more than the limit is read, and
// nothing but a regular file is opened, without waiting for it.

#include "disk/bounded_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tesmora {
namespace {

namespace fs = std::filesystem;

using Read = std::variant<std::vector<std::uint8_t>, BoundedReadError>;

Read bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

TEST(BoundedFile, ReadsARegularFileUpToTheLimitAndNothingElse)
{
    std::string pattern = (fs::temp_directory_path() / "bounded-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    std::ofstream(dir / "ten") << "0123456789";
    std::ofstream(dir / "empty");
    fs::create_symlink("ten", dir / "link");
    fs::create_directory(dir / "folder");
    // Opening a FIFO without O_NONBLOCK would wait for a writer forever.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::size_t limit;
        Read read;
    };
    const Case cases[] = {
        {"ten", 10, bytes("0123456789")},
        {"ten", 9, BoundedReadError::TooLarge},
        {"ten", 0, BoundedReadError::TooLarge},
        {"empty", 0, bytes("")},
        {"link", 10, bytes("0123456789")},
        {"folder", 10, BoundedReadError::CannotOpen},
        {"fifo", 10, BoundedReadError::CannotOpen},
        {"missing", 10, BoundedReadError::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
        EXPECT_EQ(readBoundedFile(dir / c.name, c.limit), c.read);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace tesmora
