// Opening a regular file without following a last link and without waiting:
// anything else at the name is refused before it is opened.

#include "disk/regular_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora {
namespace {

namespace fs = std::filesystem;

TEST(RegularFile, OpensOnlyARegularFileByItsOwnName)
{
    std::string pattern = (fs::temp_directory_path() / "regular-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    std::ofstream(dir / "file") << "bytes";
    fs::create_symlink("file", dir / "link");
    fs::create_symlink("missing", dir / "dangling");
    fs::create_directory(dir / "folder");
    // A FIFO opened for writing without O_NONBLOCK would wait for a reader.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const int folderFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);

    struct Case {
        const char* name;
        int error; // 0 when opened
    };
    const Case cases[] = {
        {"file", 0},
        {"link", ELOOP},
        {"dangling", ELOOP},
        {"folder", EINVAL},
        {"fifo", EINVAL},
        {"missing", ENOENT},
    };
    for (const Access access : {Access::Read, Access::Write}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (access == Access::Read ? ", read" : ", written"));
            struct stat byName{};
            struct stat opened{};
            const int fd = openRegularFile(folderFd, c.name, access, opened);
            const int error = errno;
            if (c.error != 0) {
                EXPECT_EQ(fd, -1);
                EXPECT_EQ(error, c.error) << std::strerror(error);
                continue;
            }
            ASSERT_GE(fd, 0) << std::strerror(error);
            ASSERT_EQ(::stat((dir / c.name).c_str(), &byName), 0);
            EXPECT_EQ(opened.st_ino, byName.st_ino);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, access == Access::Read ? O_RDONLY : O_WRONLY);
            ::close(fd);
        }
    }
    // An absolute name needs no folder.
    struct stat opened{};
    const int fd = openRegularFile(AT_FDCWD, (dir / "file").string(), Access::Read, opened);
    EXPECT_GE(fd, 0);
    ::close(fd);
    ::close(folderFd);
    fs::remove_all(dir);
}

} // namespace
} // namespace tesmora
