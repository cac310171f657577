/*
 * Checks that the image, its view enlarged eight times with grid lines, and the checkpoint stay in
 * step. Most tests write straight into Image1 or Image2, call copy_bmp, and compare the view with
 * one worked out pixel by pixel from the image. Others read the list of changed view boxes, which
 * is cleared by taking it, so what blank left there is taken before a test makes its own changes.
 * The last test covers undo and redo, which rest on the checkpoint.
 */
#include "surface/surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace tesmora {
namespace {

constexpr Colour clRed = rgb(255, 0, 0);
constexpr Colour clGreen = rgb(0, 128, 0);

// Every image pixel shows as a 7 x 7 square of its colour inside black grid
// lines on its top and left.
void expectViewShows(const Surfaces& s, const Surface& image)
{
    // Dividing a view coordinate by 8 gives the image pixel, and a remainder of 0 a grid line:
    // view (27, 35) has remainders 3 and 3 and must show image pixel (3, 4), while (24, 35) must
    // be black. The ASSERT leaves only this helper, so a caller that has to stop as well must
    // check for the failure itself.
    for (int vy = 0; vy < Surfaces::kViewSize; ++vy) {
        for (int vx = 0; vx < Surfaces::kViewSize; ++vx) {
            const bool grid = vx % 8 == 0 || vy % 8 == 0;
            const Colour want = grid ? clBlack : image.GetPixel(vx / 8, vy / 8);
            ASSERT_EQ(s.Image2.GetPixel(vx, vy), want) << "view pixel " << vx << "," << vy;
        }
    }
}

// Fresh surfaces, blanked, counting the repaints asked for.
struct Blanked {
    Blanked()
    {
        // The callback holds the address of this object, so a Blanked has to stay where it was
        // built; a copy would count into the original.
        s.repaintNow = [this] { ++repaints; };
        s.blank(clOlive, clWhite);
        repaints = 0;
    }
    Surfaces s;
    int repaints = 0;
};

struct SurfacesTest : ::testing::Test, Blanked { };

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
    // Any other name does not build: tests/build_rules tries them.
    struct Case {
        const char* name;
        CopyMode mode;
        bool viewFollowsImage;
        bool checkpointTaken;
        bool imageRestored;
    };
    const Case cases[] = {
        {"copy", "copy", true, false, false},
        {"buckup", "buckup", false, true, false},
        {"restore", "restore", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode '") + c.name + "'");
        Blanked f;
        f.s.Image1.SetPixel(3, 4, clRed);
        f.s.Image2.SetPixel(100, 100, clGreen); // a stray view pixel that only a copy replaces
        f.s.copy_bmp(c.mode);

        EXPECT_EQ(f.repaints, 1);
        EXPECT_EQ(f.s.buck_bmp.GetPixel(3, 4), c.checkpointTaken ? clRed : clOlive);
        EXPECT_EQ(f.s.Image1.GetPixel(3, 4), c.imageRestored ? clOlive : clRed);
        // A restore rebuilds the view as well, so only "buckup" leaves the stray pixel. View (100,
        // 100) lies in the block of image pixel (12, 12), which is still olive.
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
    // This puts the later changes into the view, so the restore below has to rewrite the view and
    // not just the image.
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

// The boxes the window repaints.
std::vector<Rect> changedBoxes(Surfaces& s) { return s.takeViewChanges(); }

bool covers(const std::vector<Rect>& boxes, int x, int y)
{
    // Right and bottom are exclusive: a box from 25 to 32 covers x 25 to 31, the coloured part of
    // block 3.
    return std::any_of(boxes.begin(), boxes.end(),
        [&](const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

TEST_F(SurfacesTest, ViewChangesAfterBlankCoverTheWholeView)
{
    Surfaces fresh;
    fresh.blank(clOlive, clWhite);
    const std::vector<Rect> boxes = changedBoxes(fresh);
    for (int y = 0; y < Surfaces::kViewSize; ++y) {
        for (int x = 0; x < Surfaces::kViewSize; ++x) {
            ASSERT_TRUE(covers(boxes, x, y)) << x << "," << y;
        }
    }
    EXPECT_TRUE(changedBoxes(fresh).empty()) << "taking the changes clears them";
}

TEST_F(SurfacesTest, ViewChangesOfACopyAreTheBlocksOfTheChangedPixels)
{
    (void)s.takeViewChanges();
    s.copy_bmp("copy");
    EXPECT_TRUE(changedBoxes(s).empty()) << "nothing changed";

    s.Image1.SetPixel(3, 4, clRed);
    s.Image1.SetPixel(20, 4, clRed);
    s.Image1.SetPixel(7, 30, clGreen);
    s.copy_bmp("copy");
    const std::vector<Rect> boxes = changedBoxes(s);
    // Pixels 3 and 20 share row 4 with unchanged blocks between them, so they make two runs, and
    // the pixel in row 30 makes the third. One box from 3 to 20 would take in view (99, 35), in
    // block (12, 4), which is checked below.
    ASSERT_EQ(boxes.size(), 3u) << "one box for each run of changed blocks";
    for (int y = 0; y < Surfaces::kViewSize; ++y) {
        for (int x = 0; x < Surfaces::kViewSize; ++x) {
            // Only the 7 x 7 inside of each changed block has to be covered; whether a box also
            // takes in grid lines is left open.
            const bool changed = x % 8 != 0 && y % 8 != 0 &&
                ((y / 8 == 4 && (x / 8 == 3 || x / 8 == 20)) || (y / 8 == 30 && x / 8 == 7));
            if (changed) {
                ASSERT_TRUE(covers(boxes, x, y)) << x << "," << y;
            }
        }
    }
    // Nothing else is in them.
    EXPECT_FALSE(covers(boxes, 12 * 8 + 3, 4 * 8 + 3)) << "between the two pixels";
    EXPECT_FALSE(covers(boxes, 5 * 8 + 3, 5 * 8 + 3));
    EXPECT_FALSE(covers(boxes, 2 * 8 + 3, 4 * 8 + 3)) << "left of the first pixel";
}

TEST_F(SurfacesTest, ViewChangesIncludeStrayViewPixelsACopyReplaces)
{
    (void)s.takeViewChanges();
    // The image stays as it was, so a copy that looked only for changed image pixels would miss
    // both of these.
    s.Image2.SetPixel(100, 100, clGreen);
    s.Image2.SetPixel(8, 200, clRed); // on the grid
    s.copy_bmp("copy");
    const std::vector<Rect> boxes = changedBoxes(s);
    EXPECT_TRUE(covers(boxes, 100, 100));
    EXPECT_TRUE(covers(boxes, 8, 200));
    expectViewShows(s, s.Image1);
}

TEST_F(SurfacesTest, ACopyKeepsTheViewExactWhateverChangedBetweenCopies)
{
    // Several rounds of changes to the image, the view and both, each
    // followed by a copy, compared with the view built from scratch.
    std::uint32_t seed = 7;
    // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same sequence in each
    // run. The low 8 bits are dropped because they repeat after short periods in a generator of
    // this kind.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        for (int n = 0; n < 5; ++n)
            s.Image1.SetPixel(static_cast<int>(next() % 32), static_cast<int>(next() % 32), next() & 0xFFFFFFu);
        // The view written by each route there is: drawing calls, a fill
        // that reads before it writes, a copy from another surface, and its
        // pixels directly; and some rounds only the image changes.
        const int x = static_cast<int>(next() % 256);
        const int y = static_cast<int>(next() % 256);
        const Colour c = next() & 0xFFFFFFu;
        switch (round % 6) {
        case 0: s.Image2.SetPixel(x, y, c); break;
        case 1:
            s.Image2.brush.color = c;
            s.Image2.ExtFloodFill(x, y, s.Image2.GetPixel(x, y));
            break;
        case 2: BitBlt(s.Image2, x, y, 3, 3, s.buck_bmp, 5, 5); break;
        case 3: s.Image2.DrawFocusRect({x, y, x + 5, y + 4}); break;
        case 4: s.Image2.writablePixels()[static_cast<std::size_t>(y * 256 + x)] = c; break;
        default: break;
        }
        // The cycles of 6 and 5 share no factor, so each branch of the switch meets a restore
        // within 30 rounds: rounds 4, 9, 14, 19, 24 and 29 take branches 4, 3, 2, 1, 0 and the
        // default.
        s.copy_bmp(round % 5 == 4 ? CopyMode("restore") : CopyMode("copy"));
        ASSERT_NO_FATAL_FAILURE(expectViewShows(s, s.Image1)) << "round " << round;
    }
}

// Redo brings back the image as it was before the last Undo, once, unless
// something wrote into the image or the checkpoint after the Undo.
TEST_F(SurfacesTest, RedoAfterUndoUnlessTheImageOrCheckpointChanged)
{
    struct Case {
        const char* name;
        std::function<void(Surfaces&)> afterUndo;
        bool redone;
    };
    // The last two rows change no colour: after the undo the image and the checkpoint are both
    // wholly olive, and a copy between them or a blank in olive writes what is there already. The
    // redo must be dropped all the same, so comparing pixels would not be enough to decide it.
    const Case cases[] = {
        {"nothing", [](Surfaces&) {}, true},
        {"a second Undo", [](Surfaces& s) { s.undo(); }, true},
        {"a pick reads only", [](Surfaces& s) { (void)s.Image1.GetPixel(4, 4); }, true},
        {"a stroke", [](Surfaces& s) { s.Image1.SetPixel(7, 7, clBlack); }, false},
        {"a fill", [](Surfaces& s) { s.Image1.ExtFloodFill(0, 0, clOlive); }, false},
        {"a tool click", [](Surfaces& s) { s.copy_bmp("buckup"); }, false},
        {"New", [](Surfaces& s) { s.blank(clOlive, clWhite); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Blanked b;
        Surfaces& s = b.s;
        s.Image1.SetPixel(1, 1, clRed);
        s.Image1.SetPixel(2, 2, clGreen);
        const std::vector<Colour> drawn(s.Image1.pixels().begin(), s.Image1.pixels().end());
        // Blank took the checkpoint before the two pixels were drawn, so the undo goes back to
        // plain olive.
        s.undo();
        ASSERT_EQ(s.Image1.GetPixel(1, 1), clOlive);
        const std::vector<Colour> undone(s.Image1.pixels().begin(), s.Image1.pixels().end());
        c.afterUndo(s);
        const std::vector<Colour> before(s.Image1.pixels().begin(), s.Image1.pixels().end());

        EXPECT_EQ(s.redo(), c.redone);
        const std::vector<Colour> after(s.Image1.pixels().begin(), s.Image1.pixels().end());
        EXPECT_EQ(after, c.redone ? drawn : before);
        if (c.redone)
            expectViewShows(s, s.Image1);
        EXPECT_FALSE(s.redo()) << "once";
    }
}

} // namespace
} // namespace tesmora
