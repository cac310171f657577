// A file read through a window: any offset across the window, a file cut
// while it is read, and only regular files opened.

#include "disk/file_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tesmora {
namespace {

namespace fs = std::filesystem;

// The same count and seed give the same bytes on every run, so a failure can be repeated.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes)
    {
        std::string pattern = (fs::temp_directory_path() / "tesmora-source-XXXXXX").string();
        // mkstemp creates the file as well as naming it. Its descriptor is closed at once, since
        // the bytes are written through a stream opened by path.
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            m_path = pattern;
            ::close(fd);
        }
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes it; the whole content is in the file before a test opens it.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

TEST(FileSource, ReadsTheFileAtAnyOffsetAcrossItsWindow)
{
    // Three full windows and 123 bytes more, so the end of the file does not fall on a multiple of
    // the window.
    const std::vector<std::uint8_t> bytes = randomBytes(3 * FileSource::kWindow + 123, 1);
    const TempFile file(bytes);
    const std::unique_ptr<FileSource> source = FileSource::open(file.path());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->size(), bytes.size());

    const std::size_t w = FileSource::kWindow;
    // The reads share one source, so each follows whatever the one before left in it. {w - 10, 20}
    // straddles a window's edge, {5, 2 * w} asks for more than a window holds, {3 * w, 200} gets
    // the 123 bytes left, and {2, 3} goes back to the start after reads at the end.
    const std::pair<std::size_t, std::size_t> reads[] = {
        {0, 14},
        {14, 40},
        {w - 10, 20},
        {5, 2 * w},
        {w, w},
        {3 * w, 200},
        {bytes.size() - 1, 10},
        {bytes.size(), 1},
        {bytes.size() + 5, 1},
        {100, 0},
        {2, 3},
    };
    for (const auto& [offset, count] : reads) {
        SCOPED_TRACE(std::to_string(offset) + " + " + std::to_string(count));
        const std::span<const std::uint8_t> got = source->read(offset, count);
        // The offset is compared first because the subtraction is unsigned and would wrap round
        // for an offset past the end.
        const std::size_t expected = offset >= bytes.size() ? 0 : std::min(count, bytes.size() - offset);
        ASSERT_EQ(got.size(), expected);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset)));
    }
}

TEST(FileSource, AFileCutBetweenReadsEndsWhereItWasCut)
{
    const std::vector<std::uint8_t> bytes = randomBytes(4 * FileSource::kWindow, 2);
    const TempFile file(bytes);
    const std::unique_ptr<FileSource> source = FileSource::open(file.path());
    ASSERT_TRUE(source);
    // Makes the source read once while the file is still whole, so the cut comes between two
    // reads.
    ASSERT_EQ(source->read(0, 100).size(), 100u);

    const std::size_t cut = FileSource::kWindow + 1000;
    ASSERT_EQ(::truncate(file.path().c_str(), static_cast<off_t>(cut)), 0);
    // Starts 990 bytes into the second window and asks for 100, of which 10 lie before the cut.
    const std::span<const std::uint8_t> tail = source->read(cut - 10, 100);
    ASSERT_EQ(tail.size(), 10u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.begin() + static_cast<std::ptrdiff_t>(cut - 10)));
    // The size follows the file down from four windows to the cut, rather than staying as it was
    // on opening.
    EXPECT_EQ(source->size(), cut);
    EXPECT_TRUE(source->read(cut, 1).empty());
    // This offset was inside the file when it was opened, and now gives nothing.
    EXPECT_TRUE(source->read(3 * FileSource::kWindow, 1).empty());
}

TEST(FileSource, OpensOnlyRegularFiles)
{
    // A regular file has to open, or the refusals below would prove nothing.
    const TempFile file({'B', 'M'});
    EXPECT_TRUE(FileSource::open(file.path()));
    for (const std::string& path :
        {fs::temp_directory_path().string(), std::string("/dev/null"), std::string("/nonexistent/file.bmp")}) {
        EXPECT_FALSE(FileSource::open(path)) << path;
    }
}

} // namespace
} // namespace tesmora
