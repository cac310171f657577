// The recent colours: newest first, each once, sixteen at most, kept in a
// small file that loads as an empty list whenever it is anything but whole.

#include "palette/files/recent_colours_file.h"
#include "palette/recent_colours.h"
#include "palette_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tesmora::palette {
namespace {

using testing::FifoRelease;
using testing::TempFolder;

// Red alone tells these colours apart, so they stay distinct for i up to 255, and the blue of 9
// keeps them from equalling black, white or olive. colour(10) is (10, 30, 9).
Colour colour(int i) { return rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), 9); }

std::vector<Colour> listOf(const RecentColours& recent) { return {recent.colours().begin(), recent.colours().end()}; }

// The arguments are given in the order of use, so the last one ends up at the front: {clBlack,
// clWhite, clOlive} gives a list that reads olive, white, black.
RecentColours recentOf(std::initializer_list<Colour> oldestFirst)
{
    RecentColours recent;
    for (const Colour c : oldestFirst)
        recent.add(c);
    return recent;
}

TEST(RecentColours, NewestFirstEachOnceSixteenAtMost)
{
    RecentColours recent;
    EXPECT_TRUE(recent.colours().empty());
    recent.add(clBlack);
    recent.add(clWhite);
    recent.add(clOlive);
    EXPECT_EQ(listOf(recent), (std::vector{clOlive, clWhite, clBlack}));

    // A colour used again moves to the front; the list does not grow.
    recent.add(clBlack);
    // Black was the last of three, so this takes it from the far end.
    EXPECT_EQ(listOf(recent), (std::vector{clBlack, clOlive, clWhite}));
    recent.add(clBlack);
    // Using the colour already in front changes neither order nor length.
    EXPECT_EQ(listOf(recent), (std::vector{clBlack, clOlive, clWhite}));

    // Past sixteen the oldest go.
    for (int i = 0; i < 20; ++i)
        recent.add(colour(i));
    std::vector<Colour> expected;
    // Twenty new colours join the three already there. The newest sixteen are 19 down to 4, so
    // black, olive, white and colours 0 to 3 have dropped out.
    for (int i = 19; i >= 4; --i)
        expected.push_back(colour(i));
    EXPECT_EQ(listOf(recent), expected);

    // One from the middle of a full list comes to the front, the rest keep
    // their order and none is lost.
    recent.add(colour(10));
    std::erase(expected, colour(10));
    expected.insert(expected.begin(), colour(10));
    EXPECT_EQ(listOf(recent), expected);
}

TEST(RecentColours, TextReadsBack)
{
    // The colours are written newest first, so olive, added last, directly follows the count.
    EXPECT_EQ(recentOf({clBlack, rgb(0x12, 0xab, 0xef), clOlive}).toText(),
        "Tesmora recent colours 1\n3\n808000\n12abef\n000000\n");
    EXPECT_EQ(RecentColours().toText(), "Tesmora recent colours 1\n0\n");

    RecentColours full;
    // Sixteen is the longest list there is, and the one whose count takes two digits.
    for (int i = 0; i < 16; ++i)
        full.add(colour(i));
    for (const RecentColours& recent : {RecentColours(), recentOf({clWhite}), full})
        EXPECT_EQ(RecentColours::fromText(recent.toText()), recent);
}

TEST(RecentColours, AnythingButAWholeFileIsAnEmptyList)
{
    const std::string whole = recentOf({clBlack, clWhite}).toText();
    // This is the control: the undamaged text must load, or a reader that refused everything would
    // pass the cases below.
    ASSERT_EQ(listOf(RecentColours::fromText(whole)), (std::vector{clWhite, clBlack}));
    // The count agrees with the lines and no colour repeats, which leaves the limit of sixteen as
    // the reason to refuse it.
    std::string seventeen = "Tesmora recent colours 1\n17\n";
    for (int i = 0; i < 17; ++i) {
        // Six digits, the line end and the terminating NUL fill the eight bytes exactly.
        char line[8];
        std::snprintf(line, sizeof line, "%06x\n", i);
        seventeen += line;
    }
    // The text in whole ends in "000000\n". Cutting 3 bytes leaves four digits of that colour,
    // cutting 1 takes the last line end, and cutting 7 takes the whole line, so that the count of
    // 2 has one colour behind it. The Nul case builds its byte with std::string, because a plain
    // literal would end there; the line still has six bytes.
    const struct {
        const char* name;
        std::string text;
    } damaged[] = {
        {"Empty", ""},
        {"CutInTheHeader", whole.substr(0, 10)},
        {"CutBeforeTheCount", "Tesmora recent colours 1\n"},
        {"CutInAColour", whole.substr(0, whole.size() - 3)},
        {"CutBeforeTheLastLineEnd", whole.substr(0, whole.size() - 1)},
        {"CutAfterAWholeLine", whole.substr(0, whole.size() - 7)},
        {"OtherVersion", "Tesmora recent colours 2\n1\n000000\n"},
        {"OtherHeader", "GIMP Palette\n1\n000000\n"},
        {"MoreThanCounted", whole + "ff0000\n"},
        {"TrailingBlankLine", whole + "\n"},
        {"CountPastSixteen", seventeen},
        {"CountWithALeadingZero", "Tesmora recent colours 1\n01\n000000\n"},
        {"CountNotANumber", "Tesmora recent colours 1\none\n000000\n"},
        {"UpperCaseHex", "Tesmora recent colours 1\n1\nABCDEF\n"},
        {"HashBeforeTheColour", "Tesmora recent colours 1\n1\n#abcdef\n"},
        {"CrlfLineEnds", "Tesmora recent colours 1\r\n1\r\n000000\r\n"},
        {"Repeat", "Tesmora recent colours 1\n2\n000000\n000000\n"},
        {"Nul", "Tesmora recent colours 1\n1\n00" + std::string(1, '\0') + "000\n"},
    };
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(RecentColours::fromText(file.text).colours().empty());
    }
}

std::string fileIn(const TempFolder& folder) { return folder / std::string(kRecentColoursFile); }

TEST(RecentColoursFile, KeepsTheListBetweenRuns)
{
    TempFolder folder;
    EXPECT_TRUE(loadRecentColours(folder.path).colours().empty());

    const RecentColours recent = recentOf({clBlack, clWhite, clOlive});
    ASSERT_TRUE(saveRecentColours(folder.path, recent));
    EXPECT_EQ(loadRecentColours(folder.path), recent);
    // The second list is shorter than the first, so a line left over from the three-colour file
    // would show up as a wrong list.
    const RecentColours changed = recentOf({clOlive, clBlue});
    ASSERT_TRUE(saveRecentColours(folder.path, changed));
    EXPECT_EQ(loadRecentColours(folder.path), changed);

    // One file, no temporary one beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
    // Saving reports failure when the folder is absent, and loading from there is simply an empty
    // list.
    EXPECT_FALSE(saveRecentColours(folder.path + "/missing", changed));
    EXPECT_TRUE(loadRecentColours(folder.path + "/missing").colours().empty());
}

TEST(RecentColoursFile, ADamagedOversizedOrStrangeFileIsAnEmptyList)
{
    TempFolder folder;
    const std::string whole = recentOf({clBlack}).toText();

    // Two bytes fewer leaves the only colour with five digits and no line end.
    std::ofstream(fileIn(folder), std::ios::binary) << whole.substr(0, whole.size() - 2);
    EXPECT_TRUE(loadRecentColours(folder.path).colours().empty());

    // A whole list followed by a great deal is not read at all.
    std::ofstream(fileIn(folder), std::ios::binary) << whole << std::string(1 << 20, '\n');
    EXPECT_TRUE(loadRecentColours(folder.path).colours().empty());

    // The name has to be free before a folder can take it; the empty folder is removed in turn to
    // make room for the FIFO.
    std::filesystem::remove(fileIn(folder));
    std::filesystem::create_directory(fileIn(folder));
    EXPECT_TRUE(loadRecentColours(folder.path).colours().empty());
    std::filesystem::remove(fileIn(folder));

    // A FIFO would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(fileIn(folder).c_str(), 0600), 0);
    const FifoRelease release(fileIn(folder));
    EXPECT_TRUE(loadRecentColours(folder.path).colours().empty());
}

} // namespace
} // namespace tesmora::palette
