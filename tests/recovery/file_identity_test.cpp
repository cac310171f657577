// Whether a file is still the one a run last read or wrote, whatever was
// done to it meanwhile, including what keeps its size and puts its old
// modification time back.

#include "recovery/file_identity.h"
#include "recovery_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::recovery {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A BMP's worth of bytes; the pattern differs with seed.
std::string someBytes(char seed)
{
    std::string bytes(3126, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(seed + static_cast<char>(i * 7));
    return bytes;
}

timespec modificationTime(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

struct Change {
    const char* what;
    void (*change)(const fs::path& file);
    bool same; // still the file the identity was taken of
    bool sameByTimesAlone; // as a journal without digests sees it
};

const Change kChanges[] = {
    {"nothing", [](const fs::path&) {}, true, true},
    {"other pixels written in place, the old time put back",
        [](const fs::path& file) { testing::rewriteInPlaceKeepingTime(file, someBytes('b')); }, false, true},
    {"its own bytes written again, the old time put back",
        [](const fs::path& file) { testing::rewriteInPlaceKeepingTime(file, someBytes('a')); }, true, true},
    // The time alone tells a file of more than kMaxDigestedBytes, and any
    // file in a journal written before digests were kept.
    {"touched: only its time moves on",
        [](const fs::path& file) {
            timespec later = modificationTime(file);
            later.tv_sec += 5;
            const timespec times[2] = {{0, UTIME_OMIT}, later};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        },
        false, false},
    {"made readable by others",
        [](const fs::path& file) { fs::permissions(file, fs::perms::others_read, fs::perm_options::add); }, true, true},
    {"grown", [](const fs::path& file) { testing::writeFile(file, someBytes('a') + "more"); }, false, false},
    {"replaced by a copy of itself with its time",
        [](const fs::path& file) {
            const timespec before = modificationTime(file);
            const fs::path copy = file.string() + ".new";
            testing::writeFile(copy, someBytes('a'));
            const timespec times[2] = {{0, UTIME_OMIT}, before};
            ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
            fs::rename(copy, file);
        },
        false, false},
    {"removed", [](const fs::path& file) { fs::remove(file); }, false, false},
};

TEST(FileIdentity, TellsAFileFromItselfRewritten)
{
    TempFolder temp;
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        const fs::path file = temp.path() / "pic.bmp";
        testing::writeFile(file, someBytes('a'));
        const std::optional<FileIdentity> identity = currentIdentity(file.string());
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->contentDigest, contentDigest(someBytes('a')));
        FileIdentity withoutDigest = *identity;
        withoutDigest.contentDigest.reset();

        c.change(file);
        EXPECT_EQ(isSameFile(*identity, file.string()), c.same);
        EXPECT_EQ(isSameFile(withoutDigest, file.string()), c.sameByTimesAlone);
        fs::remove(file);
    }
}

TEST(FileIdentity, WhatCannotBeReadHasNoDigestAndNeverHangs)
{
    TempFolder temp;
    EXPECT_FALSE(currentIdentity((temp.path() / "missing.bmp").string()));
    EXPECT_FALSE(currentIdentity(""));

    const fs::path fifo = temp.path() / "fifo.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::optional<FileIdentity> ofFifo = currentIdentity(fifo.string());
    ASSERT_TRUE(ofFifo);
    EXPECT_FALSE(ofFifo->contentDigest);

    // Sparse: no disk is spent on it.
    const fs::path huge = temp.path() / "huge.bmp";
    testing::writeFile(huge, "");
    fs::resize_file(huge, static_cast<std::uintmax_t>(kMaxDigestedBytes) + 1);
    const std::optional<FileIdentity> ofHuge = currentIdentity(huge.string());
    ASSERT_TRUE(ofHuge);
    EXPECT_FALSE(ofHuge->contentDigest) << "too large to read again";
    EXPECT_TRUE(isSameFile(*ofHuge, huge.string()));
}

TEST(FileIdentity, TheDigestIsFnv1a)
{
    // The published FNV-1a 64 values.
    EXPECT_EQ(contentDigest(""), 0xcbf29ce484222325u);
    EXPECT_EQ(contentDigest("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(contentDigest("foobar"), 0x85944171f73967e8u);
}

} // namespace
} // namespace tesmora::recovery
