#include "player/core/intervals/IntervalTimer.h"

#include "base/Saturating.h"
#include "gc/collector/GC.h"
#include "player/core/intervals/IntervalMgr.h"

#include <cmath>

namespace coreplayer {

using namespace intervals;

IntervalTimer::IntervalTimer(IntervalMgr& manager, double interval, bool repeating, const void* movie,
                             void* securityContext)
    : m_host(manager.host()), m_interval(interval), m_movie(movie), m_securityContext(securityContext), m_repeating(repeating)
{
    // The slot mask: each slot takes one slot's time off what is left of
    // the interval and fires when nothing is left, starting the next one.
    double left = effectiveInterval();
    for (uint8_t& slot : m_slotMask) {
        left -= kSlotMs;
        if (left <= 0) {
            slot = 1;
            left += effectiveInterval();
        }
    }
    schedule();
}

bool IntervalTimer::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_securityContext);
    return false;
}

bool IntervalTimer::limitFramerate() const { return m_host.limitFramerate(); }
double IntervalTimer::frameInterval() const { return m_host.frameInterval(); }
double IntervalTimer::now() const { return double(m_host.nowMs()); }

double IntervalTimer::effectiveInterval() const { return intervals::effectiveInterval(m_interval, limitFramerate()); }

bool IntervalTimer::isFast() const { return effectiveInterval() < frameInterval(); }

double IntervalTimer::nextFireTime() const
{
    if (limitFramerate() && isFast())
        return m_alignedTime;
    return m_baseTime + effectiveInterval();
}

void IntervalTimer::schedule()
{
    // The next fire time: from now on the first schedule, else from the last due time.
    double t = now();
    if (!m_started) {
        m_baseTime = t;
    } else {
        double next = nextFireTime();
        double e = effectiveInterval();
        m_baseTime = next;
        // An interval of 0 or less (only without the frame-rate limit) has
        // no phase to keep: it is due at every pass.
        if (e <= 0) {
            m_baseTime = t;
        } else if (t > next + 2 * e || t < next - 2 * e) {
            double d = std::fmod(next - t, e);
            m_baseTime = t + (d < 0 ? d + e : d);
        }
    }
    // Fast timers align to a frame slot.
    if (isFast())
        alignToSlot();
    m_started = true;
}

void IntervalTimer::alignToSlot()
{
    int64_t after = base::saturatingToInt64((m_baseTime + 1) * 0.06);
    int64_t frameSlot = base::saturatingToInt64(m_host.nextFrameTime() * 0.06);
    int64_t i = 0;
    while (i < kSlotCount && !firesInSlot(after + 1 + i))
        ++i;
    int64_t slot = after + 1 + i;
    m_alignedToFrame = slot == frameSlot;
    m_alignedTime = m_alignedToFrame ? m_host.nextFrameTime() : double(slot) * kSlotMs;
}

void IntervalTimer::tick(IntervalMgr& manager, Pass pass)
{
    // A cancelled timer does nothing; one slower than the frame rate skips the pass between frames.
    if (m_cancelled)
        return;
    if (pass == Pass::BetweenFrames && effectiveInterval() > frameInterval())
        return;
    // Validation may cancel it.
    validate();
    if (m_cancelled)
        return;
    // Not due yet.
    if (now() < std::floor(nextFireTime()))
        return;
    // A timer made in this pass waits for the next (some versions, or a nonzero interval).
    if (m_createdInPass == manager.passCount()
        && (timersMadeInPassWait(m_host.contentVersion()) || m_interval != 0))
        return;
    schedule();
    fire(manager);
}

} // namespace coreplayer
