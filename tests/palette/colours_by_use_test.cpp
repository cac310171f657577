// The image's colours, most used first.

#include "palette/colours_by_use.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmora::palette {

// GoogleTest finds this by argument-dependent lookup, so it stays outside the unnamed namespace. A
// count of 1 for 0x01000000 prints as "1000000 x1"; std::dec keeps the count decimal.
void PrintTo(const ColourCount& c, std::ostream* out) { *out << std::hex << c.colour << std::dec << " x" << c.count; }

namespace {

constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kGreen = rgb(0, 255, 0);

TEST(ColoursByUse, MostUsedFirstAndEqualCountsInOrderOfFirstAppearance)
{
    // In TiesBehindALaterMoreUsedColour black comes first with 3 although it appears third. Red
    // and green both have 2, and red leads because it is first seen at index 0 and green at 1,
    // even though green reaches its second use sooner.
    const struct {
        const char* name;
        std::vector<Colour> pixels;
        std::vector<ColourCount> expected;
    } cases[] = {
        {"NoPixels", {}, {}},
        {"OneColour", {clOlive, clOlive, clOlive}, {{clOlive, 3}}},
        {"MostUsedFirst", {kRed, clBlack, clBlack, kRed, clBlack}, {{clBlack, 3}, {kRed, 2}}},
        {"TiesInOrderOfFirstAppearance", {kGreen, kRed, clBlack, kRed, clBlack, kGreen},
            {{kGreen, 2}, {kRed, 2}, {clBlack, 2}}},
        {"TiesBehindALaterMoreUsedColour", {kRed, kGreen, clBlack, clBlack, clBlack, kGreen, kRed, clWhite},
            {{clBlack, 3}, {kRed, 2}, {kGreen, 2}, {clWhite, 1}}},
        {"ValuesOutsideTheColourRange", {clInvalid, 0x01000000u, clInvalid}, {{clInvalid, 2}, {0x01000000u, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coloursByUse(c.pixels), c.expected);
    }
}

TEST(ColoursByUse, CountsEveryPixelOfAWholeImage)
{
    // 32 x 32 pixels of 1024 colours, then of one colour per row.
    std::vector<Colour> pixels(32 * 32);
    // The largest value is 1023 * 4099 = 4193277, below 2^24, so all 1024 colours are distinct and
    // fit in 24 bits.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Colour>(i * 4099);
    std::vector<ColourCount> expected;
    for (const Colour c : pixels)
        expected.push_back({c, 1});
    EXPECT_EQ(coloursByUse(pixels), expected);

    expected.clear();
    // Red falls from 31 in the top row to 0 in the bottom one, so an order by colour value, which
    // the rising values above could not tell from first appearance, would fail here.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgb(static_cast<std::uint8_t>(31 - i / 32), 0, 0);
    for (int row = 0; row < 32; ++row)
        expected.push_back({rgb(static_cast<std::uint8_t>(31 - row), 0, 0), 32});
    EXPECT_EQ(coloursByUse(pixels), expected);
}

} // namespace
} // namespace tesmora::palette
