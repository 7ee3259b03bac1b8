#include "tests/gc/collector/CollectorTestSupport.h"

#include "base/vmpi/VMPILog.h"
#include "base/vmpi/VMPITime.h"
#include "gc/policy/GCPolicyManager.h"
#include "gc/roots/GCRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace KKgc::test {

namespace {

// One increment of a second that marked 'bytes', on the policy's clock 'now'.
void runIncrement(GCPolicyManager& policy, uint64_t& now, uint64_t bytes)
{
    policy.signal(PolicyEvent::IncrementBegin, now);
    policy.addMarked(1, bytes);
    now += VMPI_getPerformanceFrequency();
    policy.signal(PolicyEvent::IncrementEnd, now);
}

} // namespace

TEST(Policy, StepBudgetFollowsMarkRateAndLoadFactor)
{
    double a = GCPolicyManager::stepBudget(0.005, 104857600.0, 2.5, 0.6);
    EXPECT_EQ(int64_t(a), 125829);
}

TEST(Policy, IdealLoadFactorByLiveSize)
{
    GCHeapConfig config;
    struct Case {
        double liveMB;
        int index;
    };
    constexpr Case kCases[] = { { 0, 0 }, { 9.99, 0 }, { 10, 1 }, { 12, 1 }, { 25, 2 }, { 299, 5 }, { 5000, 6 } };
    for (const Case& c : kCases)
        EXPECT_EQ(GCPolicyManager::idealLoadFactorIndex(c.liveMB, config.loadFactorLimitsMB, 7), c.index) << c.liveMB;
    EXPECT_EQ(config.loadFactors[1], 2.0);
}

TEST(Policy, LoadFactorRisesWithCollectorTimeAndRelaxesOtherwise)
{
    struct Case {
        double L, ideal, collectorSeconds, wallSeconds, expected;
    };
    constexpr Case kCases[] = {
        { 2.0, 2.0, 0.3, 1.0, 2.3 },      // 30%: min(2.0 + 1, 2.0 * 1.15)
        { 3.0, 2.0, 0.1, 1.0, 2.5 },      // 10%: halfway back to the ideal
        { 1.25, 2.5, 0.5, 1.0, 1.5 },     // +min(1, 0.25 * 1), below the ceiling
    };
    for (const Case& c : kCases)
        EXPECT_DOUBLE_EQ(GCPolicyManager::adaptLoadFactor(c.L, c.ideal, c.collectorSeconds, c.wallSeconds, 0.25, 1.15), c.expected);
}

TEST(Policy, MeasuredMarkRateHasAFloor)
{
    GCPolicyManager policy;
    policy.init(GCConfig(), GCHeapConfig());
    EXPECT_EQ(policy.R(), 104857600.0);
    uint64_t second = VMPI_getPerformanceFrequency();
    policy.signal(PolicyEvent::StartMarkBegin, 1000);
    policy.addMarked(1, 5 * 1048576);
    policy.signal(PolicyEvent::StartMarkEnd, 1000 + second);
    EXPECT_EQ(policy.R(), 10485760.0);   // 5 MB/s is taken as 10 MB/s
    policy.signal(PolicyEvent::IncrementBegin, 2000 + second);
    policy.addMarked(1, 35 * 1048576);
    policy.signal(PolicyEvent::IncrementEnd, 2000 + 2 * second);
    EXPECT_NEAR(policy.R(), 20.0 * 1048576, 1.0);
}

// Before the mark the step may be handed out in pieces; whatever the pieces,
// the program allocates the step's bytes (and the last overshoot) before the
// policy refuses a further piece, and the cycle's budget does not move.
TEST(Policy, AStepHandedOutInPiecesAddsUpToTheStep)
{
    for (int64_t piece : { int64_t(1), int64_t(4096), int64_t(100000), int64_t(1) << 40 }) {
        GCPolicyManager policy;
        policy.init(GCConfig(), GCHeapConfig());
        int64_t step = policy.remainingA();
        double cycleLeft = policy.remainingT();
        policy.beginSplitStep(piece);
        EXPECT_EQ(policy.remainingA() + policy.stepLeft(), step) << piece;
        EXPECT_EQ(policy.usedShareOfCycleBudget(), 0.0) << piece;
        int64_t allocated = 0;
        for (;;) {
            allocated += 100;
            if (policy.charge(100) && !policy.splitStep(piece))
                break;
            ASSERT_LE(allocated, step + 100) << piece;
        }
        EXPECT_GT(allocated, step) << piece;
        EXPECT_EQ(policy.remainingT(), cycleLeft) << piece;
    }
}

TEST(Policy, AnIncrementLastsAtMostTheSlice)
{
    GCPolicyManager policy;
    policy.init(GCConfig(), GCHeapConfig());
    EXPECT_EQ(policy.incrementMilliseconds(), 0u);   // nothing of the step used
    policy.charge(policy.A() / 2);
    EXPECT_EQ(policy.incrementMilliseconds(), 2u);   // half the step used: half the slice, truncated
    policy.charge(10 * policy.A());                  // an allocation far beyond the step
    EXPECT_EQ(policy.incrementMilliseconds(), 5u);
}

// While marking is behind, each increment's step is half the last, down to
// a sixteenth; the next cycle starts at full steps.
TEST(Policy, StepsShrinkWhileMarkingIsBehind)
{
    GCPolicyManager policy;
    policy.init(GCConfig(), GCHeapConfig());
    uint64_t now = 1000;
    auto increment = [&] {
        runIncrement(policy, now, 50 * 1048576);
        return double(GCPolicyManager::stepBudget(GCPolicyManager::kIncrementSeconds, policy.R(), policy.L(), policy.X()));
    };
    double full = increment();
    EXPECT_EQ(policy.A(), int64_t(full));
    for (int behind = 1; behind <= 6; ++behind) {
        policy.markingBehind();
        double expected = increment() / double(1 << std::min(behind, 4));
        EXPECT_EQ(policy.A(), int64_t(expected)) << behind;
    }
    policy.signal(PolicyEvent::SweepBegin, now);
    policy.signal(PolicyEvent::SweepEndFromWork, now + 1);
    now += 2;
    full = increment();
    EXPECT_EQ(policy.A(), int64_t(full));
}

// Garbage found after the sweep's end set the budget: the cycle's budget
// becomes what a sweep that saw the true live bytes would have set, and the
// cut comes off what the program has not been handed yet, the step's share
// off the step (first the pieces held back) and the rest off the cycle.
TEST(Policy, GarbageFoundAfterTheSweepCutsTheBudgetToTheLiveBytes)
{
    constexpr double kMB = 1048576.0;
    struct Case {
        double charged;      // of the step, before the garbage is known
        bool split;          // the step handed out in pieces
    };
    const Case cases[] = { { 0, false }, { 0, true }, { 3 * kMB, false }, { 3 * kMB, true } };
    for (const Case& c : cases) {
        uint64_t live = uint64_t(280 * kMB);   // both figures in one band of load factors
        auto source = [](void* bytes) { return *static_cast<uint64_t*>(bytes); };
        GCPolicyManager counted, truth;
        for (GCPolicyManager* policy : { &counted, &truth }) {
            policy->init(GCConfig(), GCHeapConfig());
            policy->setLiveBytesSource(source, &live);
        }
        counted.signal(PolicyEvent::SweepBegin, 1000);
        counted.signal(PolicyEvent::SweepEndFromWork, 1001);
        live = uint64_t(160 * kMB);
        truth.signal(PolicyEvent::SweepBegin, 1000);
        truth.signal(PolicyEvent::SweepEndFromWork, 1001);
        ASSERT_GT(counted.T(), truth.T());
        double cut = counted.T() - truth.T();
        if (c.split)
            counted.beginSplitStep(counted.remainingA() / 4);
        counted.charge(int64_t(c.charged));
        double stepLeft = double(counted.remainingA() + counted.stepLeft());
        double cycleLeft = counted.remainingT();
        counted.liveBytesSettled(uint64_t(120 * kMB));
        EXPECT_EQ(counted.T(), truth.T()) << c.charged << " " << c.split;
        EXPECT_EQ(counted.H(), truth.H()) << c.charged << " " << c.split;
        EXPECT_NEAR(double(counted.A()), double(truth.A()), 1.0) << c.charged << " " << c.split;
        EXPECT_NEAR(stepLeft - double(counted.remainingA() + counted.stepLeft()), cut * counted.X(), 1.0) << c.charged;
        EXPECT_NEAR(cycleLeft - counted.remainingT(), cut * (1 - counted.X()), 1.0) << c.charged;
        if (c.charged == 0) {
            EXPECT_NEAR(counted.remainingT(), truth.remainingT(), 1.0) << c.split;
            EXPECT_NEAR(double(counted.remainingA() + counted.stepLeft()), double(truth.remainingA()), 1.0) << c.split;
        }
        EXPECT_GE(counted.stepLeft(), 0) << c.charged << " " << c.split;
    }
}

// Past the cycle's budget a step is at most an eighth of the budget, halving
// while marking stays behind; only once the steps are at their smallest and
// the program is a whole budget past the first does the mark count as
// overrun (so one huge allocation alone does not finish it undrained).
TEST(Policy, OverdueStepsAreShareOfTheBudgetAndOnlyALastingOverrunFinishesTheMark)
{
    GCPolicyManager policy;
    policy.init(GCConfig(), GCHeapConfig());
    uint64_t now = 1000;
    auto increment = [&] { runIncrement(policy, now, 4096 * 1048576ull); };   // a fast marker: full steps far above T / 8
    policy.charge(int64_t(3 * policy.T()));   // one allocation far past the cycle's budget
    increment();
    ASSERT_TRUE(policy.cycleBudgetSpent());
    EXPECT_LE(policy.remainingT(), -policy.T());
    EXPECT_EQ(policy.A(), int64_t(policy.T() / 8));
    EXPECT_FALSE(policy.cycleBudgetOverrun());
    for (uint32_t behind = 1; behind <= GCPolicyManager::kMostCatchUpShift; ++behind) {
        EXPECT_FALSE(policy.cycleBudgetOverrun()) << behind;
        policy.markingBehind();
        increment();
        EXPECT_EQ(policy.A(), int64_t(policy.T() / double(8u << behind))) << behind;
    }
    EXPECT_TRUE(policy.cycleBudgetOverrun());
}

TEST(Policy, FirstMarkStartsAfterTheInitialBudget)
{
    TestCollector gc;
    EXPECT_EQ(gc->policy().T(), 1048576.0);
    EXPECT_EQ(gc->policy().A(), 629145);   // 1 MB * 0.6, truncated
    int64_t remaining = gc->policy().remainingA();
    int64_t allocated = 0;
    while (!gc->isMarking()) {
        gc->alloc(8, 0);
        allocated += 8;
        ASSERT_LE(allocated, 2 * 1048576);
    }
    // Work ran on the allocation that took the budget below zero.
    EXPECT_GT(allocated, remaining);
    EXPECT_LE(allocated, remaining + 8);
}

TEST(Policy, AttachedNativeMemoryIsChargedToTheBudget)
{
    TestCollector gc;
    int64_t remaining = gc->policy().remainingA();
    gc->signalAllocWork(size_t(remaining), 0);
    EXPECT_FALSE(gc->isMarking());
    gc->signalAllocWork(1, 0);
    EXPECT_TRUE(gc->isMarking());
    EXPECT_EQ(gc->policy().attachedBytes(), remaining + 1);
    gc->signalFreeWork(size_t(remaining + 1), 0);
    EXPECT_EQ(gc->policy().attachedBytes(), 0);
}

TEST(Policy, CollectIfImminentComparesTheUsedShareOfTheCycleBudget)
{
    TestCollector gc;
    gc->collectIfImminent(0.0);   // clamped to 0.25; nothing used yet
    EXPECT_EQ(gc->sweeps(), 0u);
    // Use half of the cycle's budget.
    gc->signalAllocWork(size_t(gc->policy().T() / 2), 0);
    EXPECT_NEAR(gc->policy().usedShareOfCycleBudget(), 0.5, 0.01);
    gc->collectIfImminent(0.75);
    EXPECT_EQ(gc->sweeps(), 0u);
    gc->collectIfImminent(0.4);
    EXPECT_EQ(gc->sweeps(), 1u);
}

TEST(Policy, GreedyModeRunsCollectionWorkOnEveryAllocation)
{
    GCConfig config;
    config.mode = GCConfig::kModeGreedy;
    TestCollector gc(config);
    uint32_t sweeps = gc->sweeps();
    for (int i = 0; i < 5; ++i)
        gc->alloc(16, GC::kContainsPointers);
    gc->alloc(5000, GC::kZero);
    EXPECT_EQ(gc->sweeps(), sweeps + 6);
    EXPECT_EQ(gc->policy().remainingA() < 0, true);
}

namespace {

std::string* g_log = nullptr;

void captureLog(const char* text)
{
    if (g_log)
        *g_log += text;
}

} // namespace

TEST(Policy, MemStatsLinesAppearInTheirFormats)
{
    std::string log;
    g_log = &log;
    VMPI_setLogCallback(&captureLog);
    {
        GCHeapConfig heapConfig = collectorHeapConfig();
        heapConfig.memStats = true;
        heapConfig.logHeapDetails = true;
        TestCollector gc(GCConfig(), heapConfig);
        void* keep[1];
        GCRoot root(gc.get(), keep, sizeof(keep));
        Node* kept = newNode(gc.get(), 1);
        kept->set(gc.get(), 0, newNode(gc.get(), 2));   // pushed when the root scan traces 'kept'
        keep[0] = kept;
        while (gc->markIncrements() == 0)
            newNode(gc.get(), 3);
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
    }
    VMPI_setLogCallback(nullptr);
    g_log = nullptr;

    const char* kPatterns[] = {
        R"(\[mem\] mark\(\d+\) \d+ objects \(\d+ kb \d+ mb/s\) in \d+\.\d\d millis \(\d+\.\d{4} s\)\n)",
        R"(\[mem\] sweep-start\n)",
        R"(\[mem\] sweep\(1\) reclaimed \d+ whole pages \(\d+ kb\) in \d+\.\d\d millis \(\d+\.\d{4} s\)\n)",
        R"(\[mem\] \tmanaged overhead  \d+ \(\d+K\) \d+%\n)",
        R"(\[mem\] \tmark increments \d+\n)",
        R"(\[mem\] \tsweeps 1 \n)",
        R"(\[mem\] gc\[48\] gc allocator:   \d+% efficiency \d+ bytes \(\d+ kb\) in use out of \d+ bytes \(\d+ kb\)\n)",
        R"(Overhead \d+ bytes \(\d+ kb\)\n)",
    };
    for (const char* pattern : kPatterns)
        EXPECT_TRUE(std::regex_search(log, std::regex(pattern))) << pattern;
}

} // namespace KKgc::test
