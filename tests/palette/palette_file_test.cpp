// Palette files on disk: the files GIMP, Paint Shop Pro and palette sites
// write, told apart by content whatever their names; what is not a regular
// file or is too large, refused without waiting; the GIMP palette saved.

#include "formats/bmp.h"
#include "palette/files/palette_file.h"
#include "palette/gimp_palette.h"
#include "palette_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tesmora::palette {
namespace {

using testing::Bytes;
using testing::FifoRelease;
using testing::TempFolder;

// The folder of sample palettes comes from the build as a macro; the table below names files
// relative to it.
const std::string kData = TESMORA_PALETTES_DIR;

// Binary mode keeps line endings and sizes exact, which the size limit test relies on. The
// temporary stream closes at the end of the statement, so the file is complete on return.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PaletteFile, ReadsFilesAsTheyAreWrittenByContentNotByName)
{
    // The last two rows cross extension and content: gimp-named.pal must yield its palette name,
    // while jasc-named.gpl yields an empty one.
    const struct {
        const char* file;
        Palette expected;
    } files[] = {
        {"gimp.gpl",
            {"Tesmora Dusk",
                {rgb(26, 28, 44), rgb(93, 39, 93), rgb(177, 62, 83), rgb(239, 125, 87), rgb(255, 205, 117),
                    rgb(167, 240, 112)}}},
        {"hand-written-crlf.gpl",
            {"Hand made", {clBlack, clWhite, rgb(255, 0, 0), rgb(255, 128, 0), clOlive, rgb(0, 0, 255)}}},
        {"aseprite-rgba.gpl", {"", {clOlive, rgb(254, 91, 89), rgb(247, 165, 71), rgb(87, 185, 242)}}},
        {"psp.pal", {"", {clBlack, clWhite, clOlive, rgb(255, 0, 0)}}},
        {"site-list.hex",
            {"",
                {rgb(0x1a, 0x1c, 0x2c), rgb(0x5d, 0x27, 0x5d), rgb(0xb1, 0x3e, 0x53), rgb(0xef, 0x7d, 0x57),
                    rgb(0xff, 0xcd, 0x75), rgb(0xa7, 0xf0, 0x70), rgb(0x38, 0xb7, 0x64), rgb(0x25, 0x71, 0x79)}}},
        {"gimp-named.pal", {"Misnamed", {rgb(10, 20, 30), rgb(40, 50, 60)}}},
        {"jasc-named.gpl", {"", {rgb(10, 20, 30), rgb(40, 50, 60)}}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        // Wrapping the expected palette in Result compares the whole outcome, so an Error fails
        // the row instead of needing a separate check.
        EXPECT_EQ(readPaletteFile(kData + "/" + file.file), Result(file.expected));
    }
}

TEST(PaletteFile, ReadsAPictureAsItsColours)
{
    TempFolder folder;
    Surface picture(2, 1);
    picture.SetPixel(0, 0, clOlive);
    picture.SetPixel(1, 0, clBlack);
    // The variable can share its name with the namespace, because lookup of a name before ::
    // ignores variables.
    const Bytes bmp = bmp::encode(picture);
    // A picture named as a palette is still a picture.
    std::ofstream(folder / "picture.gpl", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    EXPECT_EQ(readPaletteFile(folder / "picture.gpl"), Result(Palette{"", {clOlive, clBlack}}));
}

TEST(PaletteFile, RefusesWhatIsNotARegularFileWithoutWaitingForIt)
{
    TempFolder folder;
    const std::string fifo = folder / "fifo.gpl";
    // If the FIFO were not created, its path would simply be missing and give the same CannotOpen,
    // so the test stops here rather than pass for the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
        {fifo, std::string("/dev/zero"), std::string("/dev/null"), folder.path, folder / "missing.gpl"}) {
        SCOPED_TRACE(path);
        // It must be a named object made before the read, so that it lives through the call. Its
        // thread is stopped and joined at the end of each round, before the next path is tried.
        const FifoRelease release(fifo);
        EXPECT_EQ(readPaletteFile(path), Result(Error::CannotOpen));
    }
}

TEST(PaletteFile, RefusesAFileOfMoreThan1MiB)
{
    TempFolder folder;
    std::string text = "GIMP Palette\n0 0 0\n";
    // Padding with newlines brings the file to exactly kMaxFileBytes without adding a colour,
    // which shows that the limit itself is still accepted; one more newline below crosses it.
    text.resize(kMaxFileBytes, '\n');
    writeFile(folder / "full.gpl", text);
    EXPECT_EQ(readPaletteFile(folder / "full.gpl"), Result(Palette{"", {clBlack}}));
    writeFile(folder / "over.gpl", text + '\n');
    EXPECT_EQ(readPaletteFile(folder / "over.gpl"), Result(Error::TooLarge));
    // A sparse file of a gigabyte is refused as promptly.
    {
        // The inner block closes the stream, so the text is flushed before the file is resized.
        std::ofstream huge(folder / "huge.gpl", std::ios::binary);
        huge << text;
    }
    // Growing the file to 1 << 30 = 1073741824 bytes extends it with zeros that need not be
    // written out.
    std::filesystem::resize_file(folder / "huge.gpl", std::uintmax_t{1} << 30);
    EXPECT_EQ(readPaletteFile(folder / "huge.gpl"), Result(Error::TooLarge));
}

TEST(PaletteFile, SavesAGimpPaletteThatReadsBack)
{
    TempFolder folder;
    const Palette palette{"Icon colours", {clOlive, clBlack, rgb(1, 2, 3)}};
    const std::string path = folder / "colours.gpl";
    // An existing file at the path makes the save prove that it replaces old content.
    writeFile(path, "an older file");
    ASSERT_TRUE(savePalette(path, palette));
    EXPECT_EQ(readFile(path), gimpPalette(palette));
    EXPECT_EQ(readPaletteFile(path), Result(palette));
    // Nothing but the palette is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);

    // With no parent folder the save must report failure, and it must not create the folder
    // either.
    EXPECT_FALSE(savePalette(folder / "missing/colours.gpl", palette));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

} // namespace
} // namespace tesmora::palette
