#pragma once

#include "recovery/journal_folder.h"
#include "recovery/step.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

namespace tesmora::recovery::testing {

// A private folder under the system's temporary folder, removed afterwards;
// its "state" subfolder plays XDG_STATE_HOME.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesmora-recovery-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // A test may leave a folder without write permission behind.
        std::filesystem::permissions(m_path / "state", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    JournalEnvironment environment() const { return {(m_path / "state").string(), std::nullopt}; }
    std::filesystem::path journals() const { return m_path / "state" / "tesmora"; }

private:
    std::filesystem::path m_path;
};

inline JournalFolder openFolder(const TempFolder& temp)
{
    auto opened = JournalFolder::open(temp.environment());
    if (auto* error = std::get_if<FolderError>(&opened)) {
        ADD_FAILURE() << error->describe();
        std::abort();
    }
    return std::move(std::get<JournalFolder>(opened));
}

// An image that differs from the one of step n - 1 in a few pixels, as a
// stroke leaves it, and wholly every 50 steps, as a paste does.
inline Image imageOfStep(int n)
{
    Image image{};
    const auto seed = static_cast<Colour>(n / 50);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = (seed * 2654435761u + static_cast<Colour>(i) * 40503u) & 0xFFFFFFu;
    for (int k = n - n % 50; k <= n; ++k)
        image[static_cast<std::size_t>(k * 37) % image.size()] = rgb(static_cast<std::uint8_t>(k), 0, 0);
    return image;
}

inline Step stepNumber(int n)
{
    Step step;
    step.info.kind = n % 50 == 0 ? StepKind::Paste : StepKind::Stroke;
    if (step.info.kind == StepKind::Stroke)
        step.info.tool = static_cast<Tool>(n % 8);
    step.info.timeMs = 1'700'000'000'000 + n * 1000;
    step.info.fileName = "/home/u/icon.bmp";
    step.info.file = FileIdentity{2049, 1234567, 3126, 1'700'000'000'123'456'789};
    step.info.modified = n > 0;
    step.image = imageOfStep(n);
    return step;
}

// Lets no file grow past bytes, as a full disk would, until it goes; the
// limit is raised back however the test ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes bytes over the file's own and puts its modification time back, as
// cp -p onto it or a program that keeps times does: the inode, the size
// and the time are all as they were.
inline void rewriteInPlaceKeepingTime(const std::filesystem::path& path, const std::string& bytes)
{
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(static_cast<std::size_t>(st.st_size), bytes.size());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace tesmora::recovery::testing
