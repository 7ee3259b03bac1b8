#pragma once
// The base of every timer the player's interval manager schedules: its
// requested interval, the movie it was made in (hidden: compared only),
// the security context of the code that made it (an opaque collected
// object, traced), the repeating pattern of the 60 Hz slots it fires in,
// and the time its next firing is computed from.
//
// Times are player-clock milliseconds as doubles. With the player's
// frame-rate limit on, an interval below one slot (1000/60 ms) counts as
// one slot, and a timer faster than the frame rate fires on the slot grid.
// A timer is made on the player's collector (GC::kFinalize |
// GC::kExactlyTraced) and belongs to its manager once added; only the
// manager deletes it.

#include "base/HiddenPointer.h"
#include "gc/collector/GCObject.h"
#include "player/core/intervals/IntervalMgr.h"

#include <cstdint>

namespace coreplayer {

namespace intervals {

// One slot of the 60 Hz grid, in milliseconds.
inline constexpr double kSlotMs = 16.666666666666668;
inline constexpr int kSlotCount = 32;

// Content of version 13 and later: a timer made during a pass waits for the
// next pass. Earlier content lets a 0 ms timer made during a pass fire in it.
inline bool timersMadeInPassWait(int contentVersion) { return contentVersion > 12; }

// The interval a timer runs at: at least one slot with the frame-rate limit.
inline double effectiveInterval(double interval, bool limitFramerate)
{
    return limitFramerate && interval < kSlotMs ? kSlotMs : interval;
}

} // namespace intervals

class IntervalTimer : public KKgc::GCTraceableObject {
public:
    enum class Pass : uint8_t { Frame, BetweenFrames };

    // 'movie' and 'securityContext' may be null. Computes the slot mask and
    // the first schedule, from the player that 'manager' serves.
    IntervalTimer(IntervalMgr& manager, double interval, bool repeating, const void* movie, void* securityContext);
    ~IntervalTimer() override = default;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- What each kind of timer supplies ----
    // The delay has elapsed (the schedule already moved on).
    virtual void fire(IntervalMgr& manager) = 0;
    // Before each due check; may cancel the timer (a target that went away).
    virtual void validate() { }
    // Its movie's timers are being cancelled; it is marked cancelled after.
    virtual void cancelHook() { }
    // A firing that came while script ran was kept for later (a deferred
    // call of the player); it is made now, at the end of that run.
    virtual void deferredCompletion() { }

    // ---- Scheduling ----
    // The first call takes now as the base time; later calls (before each
    // firing) move it to the firing just due, or, when the clock jumped by
    // more than two intervals, to within one interval after now on the old
    // phase. A fast timer then takes the next set slot of its mask.
    void schedule();
    // The aligned slot time for a fast timer with the frame-rate limit,
    // else the base time plus the effective interval.
    double nextFireTime() const;
    // One visit of a pass: fires when due (see IntervalMgr).
    void tick(IntervalMgr& manager, Pass pass);

    // ---- State ----
    double interval() const { return m_interval; }
    double effectiveInterval() const;
    // The effective interval is below the root movie's frame interval.
    bool isFast() const;
    bool repeating() const { return m_repeating; }
    bool cancelled() const { return m_cancelled; }
    // No longer fires; the manager's next purge removes it.
    void cancel() { m_cancelled = true; }
    int32_t id() const { return m_id; }
    bool belongsTo(const void* movie) const { return m_movie.holds(movie); }
    void* securityContext() const { return m_securityContext; }
    IntervalMgr::Host& host() const { return m_host; }
    // Slot n of the grid (taken modulo 32) is one the timer fires in.
    bool firesInSlot(int64_t slot) const { return m_slotMask[uint32_t(slot) % intervals::kSlotCount] != 0; }
    double baseTime() const { return m_baseTime; }
    double alignedTime() const { return m_alignedTime; }
    bool alignedToFrame() const { return m_alignedToFrame; }

private:
    friend class IntervalMgr;
    bool limitFramerate() const;
    double frameInterval() const;
    double now() const;
    void alignToSlot();

    IntervalMgr::Host& m_host;
    double m_interval;
    base::HiddenPointer m_movie;
    double m_baseTime = 0;
    void* m_securityContext;
    int32_t m_id = 0;
    int32_t m_createdInPass = 0;
    double m_alignedTime = 0;
    bool m_cancelled = false;
    bool m_repeating;
    bool m_alignedToFrame = false;
    bool m_started = false;
    uint8_t m_slotMask[intervals::kSlotCount] = {};
};

} // namespace coreplayer
