#pragma once
// When the incremental collector works and how much. The program gets an
// allocation budget per step (A) out of a budget per cycle (T); every
// collected allocation and attached native allocation is charged, and an
// exhausted step budget runs collection work. Budgets follow the measured
// mark rate and a load factor adapted to the collector's share of time.

#include "gc/policy/StepBudget.h"

#include <cstdint>

namespace KKgc {

class GCHeapConfig;
struct GCConfig;

enum class PolicyEvent : uint32_t {
    StartMarkBegin = 1,
    StartMarkEnd = 2,
    IncrementBegin = 3,
    IncrementEnd = 4,
    FinalScanBegin = 5,
    FinalScanEnd = 6,
    SweepBegin = 7,
    SweepEndFromWork = 8,
    SweepEnd = 9,
    ReapBegin = 10,
    ReapEnd = 11,
};

class GCPolicyManager {
public:
    static constexpr double kIncrementSeconds = 0.005;           // P
    static constexpr double kInitialMarkRate = 104857600.0;      // R at start: 100 MB/s
    static constexpr double kMinimumMarkRate = 10485760.0;       // R never below 10 MB/s
    static constexpr int64_t kGreedyRemaining = -1073741823;     // 0xC0000001
    static constexpr int64_t kMaxStepBudget = 2147483647;
    static constexpr uint32_t kMostCatchUpShift = 4;
    static constexpr uint32_t kOverdueStepsPerCycle = 8;

    void init(const GCConfig& config, const GCHeapConfig& heapConfig);

    GCPolicyManager() = default;
    GCPolicyManager(const GCPolicyManager&) = delete;
    GCPolicyManager& operator=(const GCPolicyManager&) = delete;

    // The step budget lives in 'budget' from now on (the collector keeps it
    // beside its in-line allocation), with what it holds now.
    void shareStepBudget(StepBudget* budget)
    {
        budget->remaining = m_budget->remaining;
        m_budget = budget;
    }

    // Charges 'bytes'; true when the step budget is exhausted.
    bool charge(int64_t bytes) { return m_budget->charge(bytes); }
    void credit(int64_t bytes) { m_budget->credit(bytes); }

    void signal(PolicyEvent event, uint64_t now);
    void signal(PolicyEvent event);
    void abortPhase() { m_currentPhaseStart = 0; m_phaseRunning = false; }

    // The collector's bytes in use, read at the end of a sweep.
    void setLiveBytesSource(uint64_t (*source)(void*), void* context) { m_liveSource = source; m_liveContext = context; }
    // Of the bytes in use the last sweep's end read, 'garbageBytes' turned out
    // to be garbage (blocks judged after it): the cycle's budget is taken
    // again from what was live, and the difference comes off what is not
    // handed out yet, off the step and the rest of the cycle in the shares
    // they were given.
    void liveBytesSettled(uint64_t garbageBytes);

    bool cycleBudgetSpent() const { return m_remainingT <= 0; }
    // The program has allocated a second cycle's budget past the first, and
    // marking stayed behind down to the smallest steps: the mark finishes
    // even with work left. (One allocation far past the budget is no overrun
    // by itself: the small steps that follow let the mark catch up.)
    bool cycleBudgetOverrun() const { return m_remainingT <= -m_T && m_catchUpShift >= kMostCatchUpShift; }
    // Milliseconds of the next increment, at most P: an allocation that
    // overshoots its step leaves the rest to the increments that follow.
    uint32_t incrementMilliseconds() const;
    // Before the mark starts the step may be handed out in pieces, so that
    // the lazy sweep runs between them: beginSplitStep keeps all but the
    // first piece back, splitStep gives the next one (at least 1 byte);
    // false, with nothing changed, when the step is used up. Neither changes
    // what the step adds up to.
    void beginSplitStep(int64_t firstPiece);
    bool splitStep(int64_t bytes);
    // An increment after the cycle's budget was spent left marking to do:
    // the steps that follow shrink (halving, down to 1/16) until the mark
    // catches up; a new cycle starts at full steps again. Once the budget is
    // spent a step is also at most 1/kOverdueStepsPerCycle of the cycle's
    // budget (halving alike): the mark's end is due, and the heap grows past
    // its budget by a share of it, not by whole steps of a fast marker.
    void markingBehind()
    {
        if (m_catchUpShift < kMostCatchUpShift)
            ++m_catchUpShift;
    }
    int64_t stepLeft() const { return m_stepLeft; }
    double usedShareOfCycleBudget() const;
    void addMarked(uint64_t objects, uint64_t bytes)
    {
        m_markedObjectsCycle += objects;
        m_markedBytesCycle += bytes;
    }
    void addAttached(int64_t bytes) { m_attachedBytes += bytes; }
    // Words of root ranges and of the native stack read by the marker.
    void addRootWords(uint64_t words) { m_rootWordsTotal += words; }
    void addStackWords(uint64_t words) { m_stackWordsTotal += words; }

    // Pure formulas (tested on their own).
    static double stepBudget(double P, double R, double L, double X);
    static int idealLoadFactorIndex(double liveMB, const double* limitsMB, int count);
    static double adaptLoadFactor(double L, double ideal, double collectorSeconds, double wallSeconds, double G, double C);

    // Figures.
    double T() const { return m_T; }
    double remainingT() const { return m_remainingT; }
    int64_t A() const { return m_A; }
    int64_t remainingA() const { return m_budget->remaining; }
    double L() const { return m_L; }
    double R() const { return m_R; }
    double X() const { return m_X; }
    double H() const { return m_H; }
    int64_t attachedBytes() const { return m_attachedBytes; }
    uint64_t incrementCount() const { return m_phases[1].count; }
    uint64_t markedBytesTotal() const { return m_markedBytesTotal + m_markedBytesCycle; }
    uint64_t markedObjectsTotal() const { return m_markedObjectsTotal + m_markedObjectsCycle; }
    double totalMarkSeconds() const;
    uint64_t rootWordsTotal() const { return m_rootWordsTotal; }
    uint64_t stackWordsTotal() const { return m_stackWordsTotal; }

private:
    struct PhaseStats {
        uint64_t count = 0;
        uint64_t totalTicks = 0;
        uint64_t largestTicks = 0;
        uint64_t largestInCycle = 0;
        uint64_t cycleTicks = 0;
    };
    enum Phase { kStartMark, kIncrement, kFinalScan, kSweep, kReap, kPhaseCount };

    void endPhase(Phase phase, uint64_t now, bool isMark);
    void nextStepBudget();
    void nextCycleBudget(bool fromWork);
    double cycleBudgetFor(double liveBytes) const;
    void updateMarkRate();
    void setStepBudget(int64_t a);

    bool m_incremental = true;
    bool m_greedy = false;
    uint32_t m_budgetFloorPages = 256;
    double m_P = kIncrementSeconds;
    double m_R = kInitialMarkRate;
    double m_L = 2.5;
    double m_X = 0.6;
    double m_G = 0.25;
    double m_C = 1.15;
    double m_T = 0;
    double m_remainingT = 0;
    int64_t m_A = 0;
    StepBudget m_ownBudget;
    StepBudget* m_budget = &m_ownBudget;   // what is left of A
    int64_t m_stepLeft = 0;      // of A, what splitStep has not handed out yet
    uint32_t m_catchUpShift = 0;
    double m_H = 0;
    double m_previousH = 0;
    double m_leastH = 0;         // the floor of the last cycle's H (its previous H when not from work)
    int64_t m_attachedBytes = 0;
    static constexpr int kLoadFactorCount = 7;
    double m_loadFactors[kLoadFactorCount] = {};
    double m_loadFactorLimitsMB[kLoadFactorCount] = {};

    PhaseStats m_phases[kPhaseCount];
    uint64_t m_totalMarkTicks = 0;
    uint64_t m_cycleCollectorTicks = 0;
    uint64_t m_cycleStart = 0;
    uint64_t m_lastCycleCollectorTicks = 0;
    uint64_t m_lastCycleWallTicks = 0;
    bool m_cycleCompleted = false;
    uint64_t m_phaseStart = 0;
    uint64_t m_currentPhaseStart = 0;
    bool m_phaseRunning = false;
    uint64_t m_markedObjectsCycle = 0, m_markedBytesCycle = 0;
    uint64_t m_markedObjectsTotal = 0, m_markedBytesTotal = 0;
    uint64_t m_rootWordsTotal = 0;
    uint64_t m_stackWordsTotal = 0;
    uint64_t m_ticksPerSecond = 1;
    uint64_t (*m_liveSource)(void*) = nullptr;
    void* m_liveContext = nullptr;
};

} // namespace KKgc
