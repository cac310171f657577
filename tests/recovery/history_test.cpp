// The history of the image: every step's image comes back exactly, across
// whole images and changes, and a budget merges the oldest steps only.

#include "recovery/history.h"
#include "recovery_test_support.h"

#include <gtest/gtest.h>

namespace tesmora::recovery {
namespace {

using testing::stepNumber;

TEST(History, EveryStepComesBackNewestFirst)
{
    History history;
    EXPECT_TRUE(history.empty());
    // Five steps past three full key intervals, so reading back crosses several intervals and the
    // newest step falls partway into one.
    constexpr int kCount = 3 * format::kKeyInterval + 5;
    for (int n = 0; n < kCount; ++n)
        history.push(stepNumber(n));
    ASSERT_EQ(history.size(), std::size_t{kCount});
    EXPECT_EQ(history.mergedSteps(), 0u);
    EXPECT_EQ(history.newestImage(), stepNumber(kCount - 1).image);
    // Index 0 is the newest step, so index i holds the step pushed as number kCount - 1 - i.
    for (std::size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(history.step(i), stepNumber(kCount - 1 - static_cast<int>(i))) << i;
    int n = 0;
    // The captured n numbers the visits, so a step out of order fails inside the callback and a
    // walk that stops early fails at the count below.
    history.forEachOldestFirst([&n](const Step& step) { EXPECT_EQ(step, stepNumber(n++)); });
    EXPECT_EQ(n, kCount);
    // size() is one past the oldest step, the first index that must be refused.
    EXPECT_THROW(history.image(history.size()), std::out_of_range);
}

TEST(ImagePacking, EachFormBringsTheImageBack)
{
    using format::ImageForm;
    // Each case packs the same changed image twice, against this one and against none, and must
    // get it back from both.
    const Image before = stepNumber(50).image;
    struct Case {
        std::size_t changedPixels;
        ImageForm form; // against the image before
    };
    // The counts sit on both sides of the limit: kMaxListedPixels is still a list and one more is
    // a Change. No change at all is an empty list, not a form of its own.
    const Case cases[] = {
        {0, ImageForm::Pixels},
        {1, ImageForm::Pixels},
        {format::kMaxListedPixels, ImageForm::Pixels},
        {format::kMaxListedPixels + 1, ImageForm::Change},
        {kPixelCount, ImageForm::Change},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changedPixels);
        // XOR with a nonzero value makes each touched pixel really differ, and the whole-number
        // stride keeps the indices distinct and in range. One pixel gives just the last;
        // kPixelCount of them gives stride 1, down to index 0. With none the loop body does not
        // run, so nothing is divided by zero.
        Image after = before;
        // Spread over the image, the last pixel included.
        for (std::size_t k = 0; k < c.changedPixels; ++k)
            after[kPixelCount - 1 - k * (kPixelCount / c.changedPixels)] ^= 0x00A5A5A5u;
        const format::ImagePacker::Packed change = format::packImage(after, &before);
        EXPECT_EQ(change.form, c.form);
        // A list or a change is applied onto the image it was packed against, so unpacking has to
        // start from before.
        Image image = before;
        ASSERT_TRUE(format::unpackImage(change.bytes, change.form, image));
        EXPECT_EQ(image, after);

        const format::ImagePacker::Packed whole = format::packImage(after, nullptr);
        EXPECT_EQ(whole.form, ImageForm::Whole);
        // A whole image must not depend on what was there, so it is unpacked over zeros.
        Image fresh{};
        ASSERT_TRUE(format::unpackImage(whole.bytes, whole.form, fresh));
        EXPECT_EQ(fresh, after);
    }
}

TEST(History, ClearStartsANewImage)
{
    History history;
    for (int n = 0; n < 10; ++n)
        history.push(stepNumber(n));
    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.memoryBytes(), 0u);
    // Step 70 does not follow step 9, so it must come back from its own image, with nothing left
    // of the cleared steps.
    Step opened = stepNumber(70);
    opened.info.kind = StepKind::Open;
    history.push(opened);
    history.push(stepNumber(71));
    EXPECT_EQ(history.step(1), opened);
    EXPECT_EQ(history.step(0), stepNumber(71));
}

TEST(History, ABudgetMergesTheOldestStepsOnly)
{
    // Room for a few whole images: the pastes every 50 steps overflow it.
    History history(40'000);
    constexpr int kCount = 400;
    for (int n = 0; n < kCount; ++n) {
        history.push(stepNumber(n));
        // Checked after each push, since the limit must hold all along and not just at the end.
        ASSERT_LE(history.memoryBytes(), 40'000u) << n;
    }
    // Without a merge the checks below would say nothing about merging.
    ASSERT_GT(history.mergedSteps(), 0u);
    // A step is counted either as merged or as still held, so none goes missing.
    EXPECT_EQ(history.mergedSteps() + history.size(), std::size_t{kCount});
    // What is left is the newest steps, each exactly as it was.
    for (std::size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(history.step(i), stepNumber(kCount - 1 - static_cast<int>(i))) << i;
}

TEST(History, NamesOfOneFileAreSharedNotRepeated)
{
    History shared;
    History distinct;
    for (int n = 0; n < 200; ++n) {
        Step step = stepNumber(n);
        step.info.fileName = std::string(2000, 'a');
        shared.push(step);
        step.info.fileName += std::to_string(n);
        distinct.push(step);
    }
    EXPECT_EQ(shared.info(0).fileName, std::string(2000, 'a'));
    // Storing the name 200 times costs about 400,000 bytes, storing it once 2,000. Sharing thus
    // saves some 398,000, and asking for 380,000 leaves room for bookkeeping.
    EXPECT_LT(shared.memoryBytes() + 190 * 2000, distinct.memoryBytes());
}

} // namespace
} // namespace tesmora::recovery
