// The colour model without a window: who is told what, and when. Every view
// of a colour trusts these notices, so a notice missed, doubled or out of
// order is a panel, a pen or a file that shows the wrong colour.
#include "colours/colour_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tesmora {
namespace {

using Notices = std::vector<std::string>;

constexpr Colour clRed = rgb(255, 0, 0);
constexpr Colour clTeal = rgb(0, 128, 128);

std::string hex(Colour c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", redOf(c), greenOf(c), blueOf(c));
    return text;
}

// Writes down every notice as one line: "pen ff0000", "recent ff0000 ffffff".
struct Recorder final : ColourListener {
    void penColourChanged(Colour c) override { notices.push_back("pen " + hex(c)); }
    void brushColourChanged(Colour c) override { notices.push_back("brush " + hex(c)); }
    void recentColoursChanged(const palette::RecentColours& recent) override
    {
        std::string line = "recent";
        for (const Colour c : recent.colours())
            line += ' ' + hex(c);
        notices.push_back(line);
    }
    // The notices since the last call.
    Notices take() { return std::exchange(notices, {}); }
    Notices notices;
};

palette::RecentColours recentOf(std::initializer_list<Colour> oldestFirst)
{
    palette::RecentColours recent;
    for (const Colour c : oldestFirst)
        recent.add(c);
    return recent;
}

TEST(ColourModel, TellsEachChangeOnceInOrderAndNothingWhenAColourIsSetToItself)
{
    ColourModel model;
    Recorder heard;
    model.addListener(heard);
    EXPECT_EQ(heard.take(), (Notices{"pen 000000", "brush ffffff", "recent"})) << "the start colours, on joining";

    const struct {
        const char* what;
        std::function<void()> act;
        Notices notices;
        Colour pen;
        Colour brush;
    } steps[] = {
        {"a new pen colour", [&] { model.setPen(clRed); }, {"pen ff0000", "recent ff0000"}, clRed, clWhite},
        {"the same pen colour again", [&] { model.setPen(clRed); }, {}, clRed, clWhite},
        // The brush keeps its colour, but the colour is the one used last.
        {"the brush's own colour", [&] { model.setBrush(clWhite); }, {"recent ffffff ff0000"}, clRed, clWhite},
        {"a new brush colour", [&] { model.setBrush(clTeal); }, {"brush 008080", "recent 008080 ffffff ff0000"}, clRed,
            clTeal},
        {"the pen's colour chosen again after others", [&] { model.setPen(clRed); }, {"recent ff0000 008080 ffffff"},
            clRed, clTeal},
        {"the newest recent colour to the brush", [&] { model.setBrush(clRed); }, {"brush ff0000"}, clRed, clRed},
        {"the kept list, the same as this one", [&] { model.restoreRecent(recentOf({clWhite, clTeal, clRed})); }, {},
            clRed, clRed},
        {"another kept list", [&] { model.restoreRecent(recentOf({clOlive, clBlue})); }, {"recent 0000ff 808000"},
            clRed, clRed},
        {"an empty kept list", [&] { model.restoreRecent({}); }, {"recent"}, clRed, clRed},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(heard.take(), step.notices);
        EXPECT_EQ(model.pen(), step.pen);
        EXPECT_EQ(model.brush(), step.brush);
    }
}

TEST(ColourModel, PenAndBrushShareOneRecentListNewestFirstEachOnceSixteenAtMost)
{
    ColourModel model;
    const auto shade = [](int i) { return rgb(static_cast<std::uint8_t>(i), 7, 9); };
    for (int i = 0; i < 20; ++i) {
        if (i % 2 == 0)
            model.setPen(shade(i));
        else
            model.setBrush(shade(i));
    }
    std::vector<Colour> expected;
    for (int i = 19; i >= 4; --i)
        expected.push_back(shade(i));
    const auto list = [&] {
        return std::vector<Colour>(model.recent().colours().begin(), model.recent().colours().end());
    };
    EXPECT_EQ(list(), expected);

    // An older colour chosen again moves to the front and is there once.
    model.setBrush(shade(10));
    expected.erase(std::find(expected.begin(), expected.end(), shade(10)));
    expected.insert(expected.begin(), shade(10));
    EXPECT_EQ(list(), expected);
    EXPECT_EQ(model.pen(), shade(18));
    EXPECT_EQ(model.brush(), shade(10));
}

TEST(ColourModel, AListenerHearsTheColoursAsTheyAreWhenItJoinsAndNothingOnceItLeaves)
{
    ColourModel model;
    model.setPen(clTeal);
    model.setBrush(clOlive);
    Recorder early;
    Recorder late;
    model.addListener(early);
    model.addListener(late);
    EXPECT_EQ(late.take(), (Notices{"pen 008080", "brush 808000", "recent 808000 008080"}));
    early.take();

    model.removeListener(late);
    model.setPen(clRed);
    EXPECT_EQ(late.take(), Notices{}) << "gone";
    EXPECT_EQ(early.take(), (Notices{"pen ff0000", "recent ff0000 808000 008080"})) << "still there";
}

} // namespace
} // namespace tesmora
