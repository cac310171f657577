#include "surface/surfaces.h"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

constexpr Colour clRed = rgb(255, 0, 0);
constexpr Colour clGreen = rgb(0, 128, 0);

// Every image pixel shows as a 7 x 7 square of its colour inside black grid
// lines on its top and left.
void expectViewShows(const Surfaces& s, const Surface& image)
{
    for (int vy = 0; vy < Surfaces::kViewSize; ++vy) {
        for (int vx = 0; vx < Surfaces::kViewSize; ++vx) {
            const bool grid = vx % 8 == 0 || vy % 8 == 0;
            const Colour want = grid ? clBlack : image.GetPixel(vx / 8, vy / 8);
            ASSERT_EQ(s.Image2.GetPixel(vx, vy), want) << "view pixel " << vx << "," << vy;
        }
    }
}

struct Fixture : ::testing::Test {
    Fixture()
    {
        s.repaintNow = [this] { ++repaints; };
        s.blank(clOlive, clWhite);
        repaints = 0;
    }
    Surfaces s;
    int repaints = 0;
};

using SurfacesTest = Fixture;

TEST_F(SurfacesTest, BlankFillsBothViewsTakesTheCheckpointAndSetsTheBrush)
{
    for (Colour c : s.Image1.pixels())
        ASSERT_EQ(c, clOlive);
    for (Colour c : s.buck_bmp.pixels())
        ASSERT_EQ(c, clOlive);
    expectViewShows(s, s.Image1);
    EXPECT_EQ(s.Image1.brush.color, clWhite);
    EXPECT_EQ(s.Image2.brush.color, clWhite);
}

TEST_F(SurfacesTest, EachModeCopiesWhatItNamesAndAlwaysDrawsTheGridAndRepaints)
{
    struct Case {
        const char* mode;
        bool viewFollowsImage;
        bool checkpointTaken;
        bool imageRestored;
    };
    const Case cases[] = {
        {"copy", true, false, false},
        {"buckup", false, true, false},
        {"restore", false, false, true},
        {"Copy", false, false, false}, // names are case-sensitive
        {"copy ", false, false, false}, // and compared whole
        {"backup", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode '") + c.mode + "'");
        Fixture f;
        f.s.Image1.SetPixel(3, 4, clRed);
        f.s.Image2.SetPixel(100, 100, clGreen); // a stray view pixel that only a copy replaces
        f.s.copy_bmp(c.mode);

        EXPECT_EQ(f.repaints, 1);
        EXPECT_EQ(f.s.buck_bmp.GetPixel(3, 4), c.checkpointTaken ? clRed : clOlive);
        EXPECT_EQ(f.s.Image1.GetPixel(3, 4), c.imageRestored ? clOlive : clRed);
        const bool viewRebuilt = c.viewFollowsImage || c.imageRestored;
        EXPECT_EQ(f.s.Image2.GetPixel(100, 100), viewRebuilt ? clOlive : clGreen);
        if (viewRebuilt)
            expectViewShows(f.s, f.s.Image1);
        for (int a = 0; a < Surfaces::kViewSize; a += 8) {
            EXPECT_EQ(f.s.Image2.GetPixel(a, 77), clBlack);
            EXPECT_EQ(f.s.Image2.GetPixel(77, a), clBlack);
        }
    }
}

TEST_F(SurfacesTest, RestoreBringsBackTheCheckpointIntoImageAndView)
{
    s.Image1.SetPixel(0, 0, clRed);
    s.copy_bmp("buckup");
    s.Image1.SetPixel(31, 31, clRed);
    s.Image1.SetPixel(0, 0, clGreen);
    s.copy_bmp("copy");

    s.copy_bmp("restore");
    EXPECT_EQ(s.Image1.GetPixel(0, 0), clRed);
    EXPECT_EQ(s.Image1.GetPixel(31, 31), clOlive);
    expectViewShows(s, s.Image1);

    // A second restore changes nothing more.
    const std::vector<Colour> once(s.Image1.pixels().begin(), s.Image1.pixels().end());
    s.copy_bmp("restore");
    EXPECT_TRUE(std::equal(once.begin(), once.end(), s.Image1.pixels().begin()));
}

} // namespace
} // namespace tesmora
