/*
 * Turns the uneven arrival of packets into a buffer time, stretches or shortens 16-bit samples in
 * place, and keeps the list of players asked about silence. The estimator is a ring of slots:
 * record fills the current one and moves on, while estimate reads the rest. It takes no lock, so
 * callers must serialise its use; the registry locks itself.
 */
#include "media/sound/stream/StreamAudioSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace media {

namespace {

constexpr double kEmpty = std::numeric_limits<double>::infinity();
// Oldest slot first: each weight the sum of the two before it.
constexpr int32_t kWeights[BufferTimeEstimator::kSlots - 1] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};
constexpr int32_t kWeightSum = 2582;

} // namespace

void BufferTimeEstimator::clearSlot(Slot& s)
{
    s.first = kEmpty;
    s.latest = 0;
    s.carried = 0;
}

void BufferTimeEstimator::reset()
{
    m_index = 0;
    m_msInSlot = 0;
    for (Slot& s : m_slots)
        clearSlot(s);
    m_estimate = kMinimumMs;
}

void BufferTimeEstimator::restartSlot()
{
    m_msInSlot = 0;
    clearSlot(m_slots[m_index]);
}

void BufferTimeEstimator::breakSegment()
{
    Slot& s = m_slots[m_index];
    // Without this test an empty slot would add minus infinity to the carried spread.
    if (s.first != kEmpty)
        s.carried += s.latest - s.first;
    s.latest = 0;
    s.first = kEmpty;
}

void BufferTimeEstimator::record(uint32_t timestamp, double durationMs, uint32_t nowMs)
{
    // The offset keeps the delay at zero or above even for clock 0 and the largest timestamp, so a
    // latest of 0 never beats a real delay. Delays of 50, 80 and 60 ms give a spread of 30.
    const double d = double(nowMs) - double(timestamp) + 4294967295.0;
    Slot& s = m_slots[m_index];
    if (s.first == kEmpty) {
        s.first = s.latest = d;
    } else {
        s.latest = std::max(s.latest, d);
        if (s.latest - s.first + s.carried > 2147483647.0) {
            m_msInSlot = 0;
            clearSlot(s);
        }
    }
    m_msInSlot += durationMs;
    // Slots fill by audio duration, not by clock time. The slot entered is the oldest, so clearing
    // it drops its spread from the estimate.
    if (m_msInSlot > kSpanMs) {
        m_index = (m_index + 1) % kSlots;
        clearSlot(m_slots[m_index]);
        m_msInSlot = 0;
    }
}

int32_t BufferTimeEstimator::estimate() const
{
    double sum = 0;
    // Starts just after the current slot, which is the oldest. If only the newest finished slot
    // has a spread, of 1000 ms, the result is (987 × 1000 + 1595 × 120) / 2582, cut to 456.
    for (int32_t k = 0; k < kSlots - 1; ++k) {
        const Slot& s = m_slots[(m_index + 1 + k) % kSlots];
        const double value = s.first == kEmpty ? kMinimumMs : std::max<double>(kMinimumMs, s.latest - s.first + s.carried);
        sum += kWeights[k] * value;
    }
    return int32_t(std::clamp<double>(sum / kWeightSum, kMinimumMs, kMaximumMs));
}

void linearStretch(int16_t* samples, int32_t n, int32_t m)
{
    if (n < 1 || m < 1)
        return;
    const double step = double(m) / double(n);
    // With n = 4 and m = 8 the step is 2, so output 3 lies halfway between inputs 1 and 2.
    auto at = [&](int32_t j) {
        const double x = j / step;
        const int32_t i = int32_t(x);
        // Past m = 2n, i + 1 would reach n: the input ends at n − 1.
        const int32_t next = std::min(i + 1, n - 1);
        return int16_t(samples[i] + int32_t((x - i) * (samples[next] - samples[i])));
    };
    if (m >= n) {
        // From the end, so every read is ahead of the writes.
        samples[m - 1] = samples[n - 1];
        for (int32_t j = m - 2; j >= 2; --j)
            samples[j] = at(j);
        return;
    }
    // Shortening: from the start, for the same reason; the last output
    // sample is written last, since the steps before it read past it.
    const int16_t last = samples[n - 1];
    for (int32_t j = 2; j <= m - 2; ++j)
        samples[j] = at(j);
    samples[m - 1] = last;
}

void SpeakerManager::add(SpeakerSource* source)
{
    std::lock_guard hold(m_lock);
    m_sources.insert(m_sources.begin(), source);
}

void SpeakerManager::remove(SpeakerSource* source)
{
    std::lock_guard hold(m_lock);
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

bool SpeakerManager::allSilent() const
{
    // Held across the calls to the sources, so once remove returns its source is no longer used
    // here.
    std::lock_guard hold(m_lock);
    return std::all_of(m_sources.begin(), m_sources.end(), [](const SpeakerSource* s) { return s->lastPacketEmpty(); });
}

} // namespace media
