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
    constexpr int kCount = 3 * format::kKeyInterval + 5;
    for (int n = 0; n < kCount; ++n)
        history.push(stepNumber(n));
    ASSERT_EQ(history.size(), std::size_t{kCount});
    EXPECT_EQ(history.mergedSteps(), 0u);
    EXPECT_EQ(history.newestImage(), stepNumber(kCount - 1).image);
    for (std::size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(history.step(i), stepNumber(kCount - 1 - static_cast<int>(i))) << i;
    int n = 0;
    history.forEachOldestFirst([&n](const Step& step) { EXPECT_EQ(step, stepNumber(n++)); });
    EXPECT_EQ(n, kCount);
    EXPECT_THROW(history.image(history.size()), std::out_of_range);
}

TEST(History, ClearStartsANewImage)
{
    History history;
    for (int n = 0; n < 10; ++n)
        history.push(stepNumber(n));
    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.memoryBytes(), 0u);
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
        ASSERT_LE(history.memoryBytes(), 40'000u) << n;
    }
    ASSERT_GT(history.mergedSteps(), 0u);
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
    EXPECT_LT(shared.memoryBytes() + 190 * 2000, distinct.memoryBytes());
}

} // namespace
} // namespace tesmora::recovery
