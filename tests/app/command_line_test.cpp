// The command line's --scale, run in this process as main() runs it, with
// standard error caught: the scales it takes, each PNG exact, and every
// mistake a usage error that writes nothing.

#include "app/command_line/command_line.h"
#include "core/image_size.h"
#include "formats/bmp.h"
#include "formats/olive_alpha.h"
#include "formats/qt/png_decoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A status of -1 means that runWithoutWindow gave no exit status at all; the starting value and
// the fallback in run() agree on it.
struct Outcome {
    int status = -1;
    std::string error;
};

// Runs the command line with standard error going to a file for the
// while, and gives the status and what was written there.
Outcome run(std::vector<std::string> args, const std::filesystem::path& errorFile)
{
    // Takes the place of the program name, which main() receives as argument 0.
    args.insert(args.begin(), "tesmora");
    // The pointers lead into the strings of args, so args must not be changed or moved from once
    // this is filled.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The argument list ends with a null pointer, as main()'s does; argc below is taken from args
    // and so leaves it out.
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());

    // Anything still buffered goes to the real standard error before the descriptor is exchanged,
    // and so stays out of the file.
    std::fflush(stderr);
    // A duplicate keeps the real standard error open while descriptor 2 leads to the file, so that
    // it can be put back afterwards.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    const std::optional<int> status = runWithoutWindow(argc, argv.data());
    // Flushed again while descriptor 2 still leads to the file; text buffered until after the
    // switch back would be missing from the outcome.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::ifstream in(errorFile);
    return {status.value_or(-1), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

Bytes readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CommandLineScale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the folder's final name
        // over the X characters.
        char folder[] = "/tmp/tesmora-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        for (int y = 0; y < kImageSize; ++y) {
            // An olive diagonal on colours that differ from column to column, so a shifted or
            // stretched result cannot match. The largest red is 7 * 31 = 217, which still fits a
            // byte.
            for (int x = 0; x < kImageSize; ++x)
                m_image.SetPixel(x, y, x == y ? clOlive : rgb(static_cast<std::uint8_t>(7 * x), 9, 200));
        }
        const Bytes bmp = bmp::encode(m_image);
        std::ofstream(in(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string in() const { return (m_folder / "in.bmp").string(); }
    std::filesystem::path path(const char* name) const { return m_folder / name; }
    // Hides the free function of the same name, hence the qualified call; the captured text lies
    // in the test's folder and is removed with it.
    Outcome run(std::vector<std::string> args) const { return tesmora::run(std::move(args), m_folder / "stderr"); }

    std::filesystem::path m_folder;
    Surface m_image{kImageSize, kImageSize};
};

TEST_F(CommandLineScale, WritesThePngAtEachScaleEveryPixelABlock)
{
    const struct {
        // With no option at all the picture keeps its size, and the last case covers the form with
        // an equals sign.
        std::vector<std::string> scale;
        int side;
    } cases[] = {
        {{}, 32},
        {{"--scale", "1"}, 32},
        {{"--scale", "2"}, 64},
        {{"--scale", "4"}, 128},
        {{"--scale=8"}, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        // The same name for every case, so each later export also has to replace the file written
        // before it.
        const std::string out = path("out.png").string();
        std::vector<std::string> args{"--export", out};
        args.insert(args.end(), c.scale.begin(), c.scale.end());
        args.push_back(in());
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.error;
        const std::optional<ArgbPicture> png = png::decode(readAll(out));
        ASSERT_TRUE(png);
        ASSERT_EQ(png->width, c.side);
        ASSERT_EQ(png->height, c.side);
        // The block's side in output pixels. At side 128 it is 4, so output pixel (5, 9) must
        // equal image pixel (5 / 4, 9 / 4) = (1, 2).
        const int k = c.side / kImageSize;
        // Mismatches are counted and reported once; at side 256 a check for each pixel could print
        // 65536 failures.
        int wrong = 0;
        for (int y = 0; y < c.side; ++y) {
            for (int x = 0; x < c.side; ++x)
                wrong +=
                    png->pixels[static_cast<std::size_t>(y * c.side + x)] != argbOf(m_image.GetPixel(x / k, y / k));
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(CommandLineScale, RefusesAScaleItCannotTakeWithTheUsageAndWritesNothing)
{
    // Every case shares these two paths and neither file is ever created beforehand, so one that
    // exists after a run was written by a refused command.
    const std::string png = path("refused.png").string();
    const std::string ico = path("refused.ico").string();
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"--export", png, "--scale", "3", in()}, "--scale takes 1, 2, 4 or 8, not '3'"},
        {{"--export", png, "--scale", "0", in()}, "not '0'"},
        {{"--export", png, "--scale", "16", in()}, "not '16'"},
        {{"--export", png, "--scale", "-1", in()}, "not '-1'"},
        {{"--export", png, "--scale", "x", in()}, "not 'x'"},
        {{"--export", png, "--scale", "02", in()}, "not '02'"},
        {{"--export", png, "--scale=", in()}, "not ''"},
        {{"--export", png, in(), "--scale"}, "Missing value after '--scale'"},
        {{"--export", ico, "--scale", "2", in()}, "--scale goes only with an OUT ending in .png"},
        {{"--export", ico, "--scale", "1", in()}, "--scale goes only with an OUT ending in .png"},
        {{"--scale", "2", in()}, "--scale goes only with --export"},
        {{"--scale", "2", "--recover", "1", png}, "--scale goes only with --export"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 2);
        // The message has to contain the problem rather than equal it, since the usage text is
        // printed along with it.
        EXPECT_NE(outcome.error.find(c.problem), std::string::npos) << outcome.error;
        EXPECT_NE(outcome.error.find("Usage:"), std::string::npos) << outcome.error;
        EXPECT_NE(outcome.error.find("--export OUT [--scale N]"), std::string::npos) << outcome.error;
        EXPECT_FALSE(std::filesystem::exists(png));
        EXPECT_FALSE(std::filesystem::exists(ico));
    }
}

} // namespace
} // namespace tesmora
