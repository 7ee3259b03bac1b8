/*
 * Turns the collector's timings and live sizes into budgets of bytes to allocate. signal() drives
 * it: a begin event stamps the clock, an end event charges the time to a phase, and the end of an
 * increment or sweep also sets the next budget. m_T is a cycle's budget, m_A a step's,
 * m_budget->remaining what is in hand and m_remainingT what later steps may use. init() must run
 * first, as it sets the load factors and tick rate the arithmetic divides by.
 */
#include "gc/policy/GCPolicyManager.h"

#include "base/vmpi/VMPITime.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"

#include <algorithm>
#include <cmath>

namespace KKgc {

void GCPolicyManager::init(const GCConfig& config, const GCHeapConfig& heapConfig)
{
    m_incremental = config.mode == GCConfig::kModeIncremental;
    m_greedy = config.mode == GCConfig::kModeGreedy;
    m_budgetFloorPages = config.budgetFloorPages;
    for (int i = 0; i < kLoadFactorCount; ++i) {
        m_loadFactors[i] = heapConfig.loadFactors[i];
        m_loadFactorLimitsMB[i] = heapConfig.loadFactorLimitsMB[i];
    }
    m_L = m_loadFactors[0];
    m_X = 1.0 - 1.0 / m_loadFactors[0];
    m_G = heapConfig.collectionTimeShare;
    m_C = heapConfig.loadFactorCeiling;
    m_ticksPerSecond = VMPI_getPerformanceFrequency();

    m_T = double(m_budgetFloorPages) * 4096.0;
    int64_t a = m_incremental ? std::max<int64_t>(1, int64_t(m_T * m_X)) : int64_t(m_T);
    m_A = a;
    m_budget->remaining = m_greedy ? kGreedyRemaining : a;
    m_remainingT = m_T - double(a);
}

// L must be above 1. With P 0.01, R 100,000,000, L 2 and X 0.5 the divisor is 4 and the step
// 250,000 bytes.
double GCPolicyManager::stepBudget(double P, double R, double L, double X)
{
    return P * R / (L / ((L - 1) * (1 - X)));
}

// A size equal to a limit belongs to the next entry: with limits 10 and 20, 10 gives index 1, and
// 25 gives 1 as well, the last.
int GCPolicyManager::idealLoadFactorIndex(double liveMB, const double* limitsMB, int count)
{
    for (int i = 0; i < count; ++i) {
        if (limitsMB[i] > liveMB)
            return i;
    }
    return count - 1;
}

// Collector time above the share G raises L by at most 1: L 2 with 3 s of 10 and G 0.25 becomes 3,
// unless the ceiling cuts it. Otherwise L moves halfway to the ideal, so 3 with an ideal of 2
// becomes 2.5. C 0 means no ceiling.
double GCPolicyManager::adaptLoadFactor(double L, double ideal, double collectorSeconds, double wallSeconds, double G, double C)
{
    if (wallSeconds > 0 && collectorSeconds > G * wallSeconds) {
        L += std::min(1.0, (L - 1) * (std::floor(collectorSeconds / wallSeconds) + 1));
        if (C != 0 && L > ideal * C)
            L = ideal * C;
        return L;
    }
    return (ideal + L) / 2;
}

uint32_t GCPolicyManager::incrementMilliseconds() const
{
    double most = m_P * 1000.0;
    if (m_A <= 0)
        return uint32_t(most);
    // P 0.005 with 400 of 1000 bytes used gives 2 ms; an overrun step is held at the full 5.
    double ms = std::min(most, m_P * 1000.0 * double(m_A - m_budget->remaining) / double(m_A));
    return ms > 0 ? uint32_t(ms) : 0;
}

void GCPolicyManager::beginSplitStep(int64_t firstPiece)
{
    if (m_greedy || !m_incremental || m_budget->remaining <= 1)
        return;
    int64_t piece = std::clamp<int64_t>(firstPiece, 1, m_budget->remaining);
    m_stepLeft = m_budget->remaining - piece;
    m_budget->remaining = piece;
}

// With remaining at -50, a request for 30 grows to 51 and leaves 1 in hand, provided m_stepLeft
// holds that much.
bool GCPolicyManager::splitStep(int64_t bytes)
{
    if (m_greedy || m_stepLeft <= 0)
        return false;
    // remainingA is below zero: the overshoot of the last piece comes off the
    // next, and a piece smaller than the overshoot grows to cover it, so the
    // pieces never add up to more allocation than the step.
    int64_t piece = std::clamp<int64_t>(std::max<int64_t>(bytes, 1 - m_budget->remaining), 1, m_stepLeft);
    m_stepLeft -= piece;
    m_budget->remaining += piece;
    return true;
}

double GCPolicyManager::usedShareOfCycleBudget() const
{
    if (m_T <= 0)
        return 0;
    double remaining = (m_remainingT + double(m_stepLeft) + double(std::max<int64_t>(m_budget->remaining, 0))) / m_T;
    if (remaining > 1)
        return 0;
    return std::clamp(1.0 - remaining, 0.0, 1.0);
}

double GCPolicyManager::totalMarkSeconds() const
{
    return double(m_totalMarkTicks) / double(m_ticksPerSecond);
}

void GCPolicyManager::updateMarkRate()
{
    double seconds = totalMarkSeconds();
    if (seconds <= 0)
        return;
    m_R = std::max(double(markedBytesTotal()) / seconds, kMinimumMarkRate);
}

void GCPolicyManager::endPhase(Phase phase, uint64_t now, bool isMark)
{
    PhaseStats& stats = m_phases[phase];
    // A clock reading before the phase's start counts as zero instead of wrapping round.
    uint64_t elapsed = now > m_phaseStart ? now - m_phaseStart : 0;
    ++stats.count;
    stats.totalTicks += elapsed;
    stats.largestTicks = std::max(stats.largestTicks, elapsed);
    stats.largestInCycle = std::max(stats.largestInCycle, elapsed);
    stats.cycleTicks += elapsed;
    m_cycleCollectorTicks += elapsed;
    if (isMark) {
        m_totalMarkTicks += elapsed;
        updateMarkRate();
    }
}

void GCPolicyManager::setStepBudget(int64_t a)
{
    m_A = std::clamp<int64_t>(a, 1, kMaxStepBudget);
    m_budget->remaining = m_greedy ? kGreedyRemaining : m_A;
    m_stepLeft = 0;
}

void GCPolicyManager::nextStepBudget()
{
    // An overshoot is charged to the rest of the cycle before the next step is sized.
    if (m_budget->remaining < 0 && !m_greedy) {
        m_remainingT += double(m_budget->remaining);
        m_budget->remaining = 0;
    }
    double a = stepBudget(m_P, m_R, m_L, m_X) / double(1u << m_catchUpShift);
    // A step never runs past the cycle's budget: the mark's end comes when
    // the budget is spent, not up to a whole step later, so that a cycle's
    // heap grows by its load factor at every size.
    if (m_remainingT > 0)
        a = std::min(a, std::max(1.0, m_remainingT));
    else
        a = std::min(a, std::max(1.0, m_T / double(kOverdueStepsPerCycle << m_catchUpShift)));
    // Compared as a double first, since converting a value too large for int64_t is undefined.
    setStepBudget(a >= double(kMaxStepBudget) ? kMaxStepBudget : int64_t(a));
    m_remainingT -= double(m_A);
}

void GCPolicyManager::nextCycleBudget(bool fromWork)
{
    m_catchUpShift = 0;
    double h = double(m_liveSource ? m_liveSource(m_liveContext) : 0) + double(m_attachedBytes);
    // Read before m_previousH is replaced. Unless the sweep ended from work, the live size is not
    // taken below the previous one, here or in liveBytesSettled().
    m_leastH = fromWork ? 0 : m_previousH;
    h = std::max(h, m_leastH);
    m_previousH = m_H = h;

    int index = idealLoadFactorIndex(h / 1048576.0, m_loadFactorLimitsMB, kLoadFactorCount);
    double seconds = double(m_ticksPerSecond);
    m_L = adaptLoadFactor(m_L, m_loadFactors[index], double(m_lastCycleCollectorTicks) / seconds,
        double(m_lastCycleWallTicks) / seconds, m_G, m_C);

    m_T = cycleBudgetFor(h);
    int64_t a = m_incremental ? std::max<int64_t>(1, int64_t(m_T * m_X)) : int64_t(m_T);
    setStepBudget(a);
    m_remainingT = m_T - double(m_A);
}

// The second term lets a small heap grow to the floor: with L 2, 1 MB live and a 4 MB floor the
// budget is 3 MB, not 1.
double GCPolicyManager::cycleBudgetFor(double liveBytes) const
{
    double floorBytes = double(m_budgetFloorPages) * 4096.0;
    return std::max(liveBytes * (m_L - 1), floorBytes - liveBytes);
}

// Takes back budget granted for bytes that proved to be garbage. With L 2, X 0.5 and 10 MB live, 2
// MB of garbage cuts m_T from 10 to 8 MB in incremental mode, half from the current step and half
// from m_remainingT, when neither the floor nor m_leastH intervenes.
void GCPolicyManager::liveBytesSettled(uint64_t garbageBytes)
{
    if (m_greedy || !garbageBytes)
        return;
    double h = std::max(m_H - double(garbageBytes), m_leastH);
    double cut = m_T - cycleBudgetFor(h);
    m_previousH = m_H = h;
    if (cut <= 0)
        return;
    m_T -= cut;
    int64_t stepCut = int64_t(cut * (m_incremental ? m_X : 1.0));
    m_remainingT -= cut - double(stepCut);
    // The part held back by a split pays first; the rest may push remaining below zero.
    int64_t fromLeft = std::min(stepCut, m_stepLeft);
    m_stepLeft -= fromLeft;
    m_budget->remaining -= stepCut - fromLeft;
    m_A = std::max<int64_t>(1, m_A - stepCut);
}

void GCPolicyManager::signal(PolicyEvent event)
{
    signal(event, VMPI_getPerformanceCounter());
}

void GCPolicyManager::signal(PolicyEvent event, uint64_t now)
{
    switch (event) {
    case PolicyEvent::StartMarkBegin:
        m_cycleStart = now;
        m_cycleCollectorTicks = 0;
        for (PhaseStats& stats : m_phases) {
            stats.largestInCycle = 0;
            stats.cycleTicks = 0;
        }
        m_markedObjectsTotal += m_markedObjectsCycle;
        m_markedBytesTotal += m_markedBytesCycle;
        m_markedObjectsCycle = m_markedBytesCycle = 0;
        m_phaseStart = now;
        break;
    case PolicyEvent::StartMarkEnd:
        endPhase(kStartMark, now, true);
        break;
    case PolicyEvent::IncrementBegin:
    case PolicyEvent::FinalScanBegin:
    case PolicyEvent::ReapBegin:
        m_phaseStart = now;
        break;
    case PolicyEvent::IncrementEnd:
        // endPhase() refreshes m_R first, and nextStepBudget() sizes the step from it.
        endPhase(kIncrement, now, true);
        nextStepBudget();
        break;
    case PolicyEvent::FinalScanEnd:
        endPhase(kFinalScan, now, true);
        break;
    case PolicyEvent::SweepBegin:
        m_phaseStart = now;
        break;
    case PolicyEvent::SweepEndFromWork:
    case PolicyEvent::SweepEnd:
        // The sweep's own time must be charged before the cycle's ticks are copied, and the copies
        // made before nextCycleBudget() adapts the load factor from them.
        endPhase(kSweep, now, false);
        m_lastCycleCollectorTicks = m_cycleCollectorTicks;
        m_lastCycleWallTicks = now > m_cycleStart ? now - m_cycleStart : 0;
        m_cycleCompleted = true;
        nextCycleBudget(event == PolicyEvent::SweepEndFromWork);
        break;
    case PolicyEvent::ReapEnd:
        endPhase(kReap, now, false);
        break;
    }
    m_currentPhaseStart = now;
    m_phaseRunning = true;
}

} // namespace KKgc
