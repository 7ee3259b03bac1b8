#pragma once
// The player's registry of its timers. The frame driver runs it twice per
// tick cycle: a pass per frame after the frame's scripts, and a pass
// between frames that serves only timers faster than the frame rate (and
// is skipped while there are none).
//
// Timers are kept in id order (ids only grow), so a pass visits them in
// the order they were made and a lookup by id is a binary search. Passes
// do not nest. While a pass runs nothing is removed: cancelled timers stay,
// inert, until the purge that ends the next per-frame pass (or at once when
// a movie's timers are cancelled outside a pass). Additions during a pass
// are visited by it, subject to the content-version rule of
// IntervalTimer::tick.
//
// Holds its timers in root memory of the player's collector; made and
// destroyed with that collector entered. Main thread only.

#include "gc/containers/GCList.h"
#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace coreplayer {

class IntervalTimer;

class IntervalMgr {
public:
    // What the manager and its timers ask of their player: its collector,
    // the root movie's frame interval, the frame-rate limit, the clock, the
    // frame schedule and the content version; a pass runs between
    // beginPass and endPass (the player's running-timers flag) and ends
    // with the player's content-abort check.
    class Host {
    public:
        virtual ~Host() = default;
        virtual KKgc::GC* gc() const = 0;
        virtual double frameInterval() const = 0;
        virtual bool limitFramerate() const = 0;
        virtual int64_t nowMs() const = 0;
        virtual double nextFrameTime() const = 0;
        virtual int contentVersion() const = 0;
        virtual void beginPass() = 0;
        virtual void endPass() = 0;
        virtual void checkContentAborted() = 0;
    };

    explicit IntervalMgr(std::unique_ptr<Host> host);
    // Deletes every timer.
    ~IntervalMgr();
    IntervalMgr(const IntervalMgr&) = delete;
    IntervalMgr& operator=(const IntervalMgr&) = delete;

    // Takes 'timer' under the next id and answers the id; 0 when that id is
    // already taken (after 2^31 timers: the id saturates), and the timer
    // stays the caller's.
    int32_t addTimer(IntervalTimer* timer);
    // The timer with that id (cancelled ones too), or null.
    IntervalTimer* find(int32_t id) const;
    // Marks it cancelled; false when no live timer has that id.
    bool cancel(int32_t id);

    void framePass();
    void betweenFramesPass();
    // Deletes the cancelled timers; nothing while a pass defers removals.
    void purge();
    // Cancels every timer made in 'movie' (each hears its cancel hook
    // first); purges at once outside a pass.
    void cancelMovieTimers(const void* movie);
    // Removes every timer (only cancels them while a pass runs).
    void clear();
    // 'hook' is told of each timer just before it is deleted: whoever keeps
    // a timer for later forgets it there. One hook at a time, set and
    // cleared by its owner (clearing another owner's hook does nothing).
    void setRemovalHook(const void* owner, std::function<void(const IntervalTimer&)> hook)
    {
        m_removalHookOwner = owner;
        m_removalHook = std::move(hook);
    }
    void clearRemovalHook(const void* owner)
    {
        if (owner == m_removalHookOwner)
            setRemovalHook(nullptr, nullptr);
    }

    uint32_t count() const { return m_held.timers.length(); }
    int32_t fastCount() const { return m_fastCount; }
    int32_t passCount() const { return m_passCount; }
    bool inPass() const { return m_inPass; }
    Host& host() const { return *m_host; }

private:
    int32_t indexOf(int32_t id) const;
    void recountFastTimers(double frameInterval);
    void forgetFast(IntervalTimer* timer);

    std::unique_ptr<Host> m_host;
    struct Held {
        explicit Held(KKgc::GC* gc) : timers(gc, 0) { }
        KKgc::GCList<IntervalTimer> timers;
    } m_held;
    KKgc::GCRoot m_root;
    double m_nextId = 1;
    int32_t m_fastCount = 0;
    double m_fastCountFrameInterval = 0;
    int32_t m_passCount = 0;
    bool m_removalsDeferred = false;
    bool m_inPass = false;
    std::function<void(const IntervalTimer&)> m_removalHook;
    const void* m_removalHookOwner = nullptr;
};

} // namespace coreplayer
