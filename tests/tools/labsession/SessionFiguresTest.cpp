// The session's figures: the statistics over a start's frames, and a short
// real start of the lab bundle whose save step is timed on its saving frame.

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/vibration/VibrationBlockIds.h"
#include "tests/support/TestFolders.h"
#include "tools/labsession/SessionRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using lab::session::StartFigures;

StartFigures framesOf(std::vector<double> ms)
{
    StartFigures figures;
    figures.frameMs = std::move(ms);
    return figures;
}

TEST(SessionFigures, StatisticsCountEveryFrame)
{
    // The first frame completes the start: it is a frame like the others.
    struct Case {
        std::vector<double> ms;
        double share;
        double mean, percentile;
        int worst, over;
    } cases[] = {
        { {}, 0.99, 0, 0, -1, 0 },
        { { 30 }, 0.99, 30, 30, 0, 1 },
        { { 40, 1, 2, 3 }, 0.5, 11.5, 2, 0, 1 },
        { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 0.9, 5.5, 9, 9, 0 },
        { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 0.91, 5.5, 10, 9, 0 },
        { { 5, 17, 16.6, 17 }, 1.0, 13.9, 17, 1, 2 },
        { { 2, 2, 2 }, 0, 2, 2, 0, 0 },
    };
    for (const Case& c : cases) {
        const StartFigures figures = framesOf(c.ms);
        SCOPED_TRACE(testing::Message() << c.ms.size() << " frames, share " << c.share);
        EXPECT_DOUBLE_EQ(figures.meanMs(), c.mean);
        EXPECT_DOUBLE_EQ(figures.percentileMs(c.share), c.percentile);
        EXPECT_EQ(figures.worstFrame(), c.worst);
        EXPECT_EQ(figures.framesOver(lab::session::kFrameBudgetMs), c.over);
    }
}

TEST(SessionFigures, LongestSaveStep)
{
    StartFigures figures;
    EXPECT_EQ(figures.worstSaveStepMs(), 0);
    figures.saveStepMs = { 0.2, 0.9, 0.4 };
    EXPECT_DOUBLE_EQ(figures.worstSaveStepMs(), 0.9);
}

// The session's first 53 frames: the welcome, and the first save on frame 51,
// whose save step is timed inside that frame.
TEST(SessionFigures, SaveStepTimedOnItsFrame)
{
    qorex::ScopedCompiledBlock vibration(&qorex::scriptblocks::vibration::descriptor);
    qorex::ScopedCompiledBlock lab(&qorex::scriptblocks::lab::descriptor);
    const std::string sandbox = qx::test::temporaryPath("sandbox");
    ASSERT_TRUE(std::filesystem::create_directory(sandbox));
    FILE* trace = std::fopen("/dev/null", "w");
    ASSERT_NE(trace, nullptr);
    const StartFigures figures
        = lab::session::runStart(lab::session::headlessStart(LAB_TEST_BUNDLE, LAB_TEST_SESSION, sandbox, 53, 0), trace, stderr, nullptr);
    std::fclose(trace);
    ASSERT_EQ(figures.status, 0);
    ASSERT_EQ(figures.frameMs.size(), 53u);
    EXPECT_GT(figures.startMs, 0);
    ASSERT_EQ(figures.saveFrames, std::vector<int>({ 51 }));
    ASSERT_EQ(figures.saveStepMs.size(), 1u);
    EXPECT_GT(figures.saveStepMs[0], 0);
    EXPECT_LT(figures.saveStepMs[0], figures.frameMs[51]);
}

} // namespace
