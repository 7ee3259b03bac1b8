#include "player/core/intervals/IntervalMgr.h"

#include "base/Saturating.h"
#include "base/ScopedCount.h"
#include "player/core/intervals/IntervalTimer.h"

#include <utility>

namespace coreplayer {

namespace {

// The player's side of one pass: its running-timers flag while the pass runs.
class PassScope {
public:
    explicit PassScope(IntervalMgr::Host& host) : m_host(host) { m_host.beginPass(); }
    ~PassScope() { m_host.endPass(); }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    IntervalMgr::Host& m_host;
};

} // namespace

IntervalMgr::IntervalMgr(std::unique_ptr<Host> host)
    : m_host(std::move(host)), m_held(m_host->gc()), m_root(m_host->gc(), &m_held, sizeof(m_held))
{
}

IntervalMgr::~IntervalMgr()
{
    m_removalsDeferred = false;
    m_inPass = false;
    clear();
}

int32_t IntervalMgr::indexOf(int32_t id) const
{
    uint32_t low = 0;
    uint32_t high = m_held.timers.length();
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        int32_t at = m_held.timers.get(mid)->id();
        if (at == id)
            return int32_t(mid);
        if (at < id)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

IntervalTimer* IntervalMgr::find(int32_t id) const
{
    int32_t i = indexOf(id);
    return i < 0 ? nullptr : m_held.timers.get(uint32_t(i));
}

int32_t IntervalMgr::addTimer(IntervalTimer* timer)
{
    timer->m_createdInPass = m_passCount;
    int32_t id = base::saturatingToInt32(m_nextId);
    uint32_t n = m_held.timers.length();
    if (n > 0 && m_held.timers.get(n - 1)->id() >= id)
        return 0;
    timer->m_id = id;
    m_held.timers.add(timer);
    m_nextId += 1;
    if (timer->isFast()) {
        ++m_fastCount;
        if (m_fastCountFrameInterval != m_host->frameInterval())
            m_fastCountFrameInterval = 0;
    }
    return id;
}

bool IntervalMgr::cancel(int32_t id)
{
    IntervalTimer* timer = find(id);
    if (!timer || timer->cancelled())
        return false;
    timer->cancel();
    return true;
}

// Both passes: not nested, the player's running-timers flag set, removals
// deferred while timers run; the abort check after.
void IntervalMgr::framePass()
{
    if (m_inPass)
        return;
    {
        base::ScopedFlag inPass(m_inPass);
        PassScope running(*m_host);
        ++m_passCount;
        {
            base::ScopedFlag deferred(m_removalsDeferred);
            // Timers made meanwhile are appended, and visited.
            for (uint32_t i = 0; i < m_held.timers.length(); ++i)
                m_held.timers.get(i)->tick(*this, IntervalTimer::Pass::Frame);
        }
        purge();
    }
    m_host->checkContentAborted();
}

void IntervalMgr::betweenFramesPass()
{
    if (m_inPass)
        return;
    {
        base::ScopedFlag inPass(m_inPass);
        PassScope running(*m_host);
        base::ScopedFlag deferred(m_removalsDeferred);
        double frameInterval = m_host->frameInterval();
        if (m_fastCountFrameInterval != frameInterval)
            recountFastTimers(frameInterval);
        if (m_fastCount > 0) {
            for (uint32_t i = 0; i < m_held.timers.length(); ++i)
                m_held.timers.get(i)->tick(*this, IntervalTimer::Pass::BetweenFrames);
            ++m_passCount;
        }
    }
    m_host->checkContentAborted();
}

void IntervalMgr::recountFastTimers(double frameInterval)
{
    m_fastCountFrameInterval = frameInterval;
    m_fastCount = 0;
    for (uint32_t i = 0; i < m_held.timers.length(); ++i)
        if (m_held.timers.get(i)->isFast())
            ++m_fastCount;
}

void IntervalMgr::forgetFast(IntervalTimer* timer)
{
    if (!timer->isFast())
        return;
    if (m_fastCount > 0)
        --m_fastCount;
    if (m_fastCountFrameInterval != m_host->frameInterval())
        m_fastCountFrameInterval = 0;
}

void IntervalMgr::purge()
{
    if (m_removalsDeferred)
        return;
    // Compacts in place (destructors run no script).
    KKgc::GCList<IntervalTimer>& timers = m_held.timers;
    uint32_t n = timers.length();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        IntervalTimer* timer = timers.get(i);
        if (!timer->cancelled()) {
            if (kept != i)
                timers.set(kept, timer);
            ++kept;
            continue;
        }
        forgetFast(timer);
        timers.set(i, nullptr);
        if (m_removalHook)
            m_removalHook(*timer);
        delete timer;
    }
    while (timers.length() > kept)
        timers.removeLast();
}

void IntervalMgr::cancelMovieTimers(const void* movie)
{
    {
        // The hooks may run script: nothing is removed under the walk.
        base::ScopedFlag deferred(m_removalsDeferred);
        for (uint32_t i = 0; i < m_held.timers.length(); ++i) {
            IntervalTimer* timer = m_held.timers.get(i);
            if (!timer->belongsTo(movie))
                continue;
            timer->cancelHook();
            timer->cancel();
        }
    }
    if (!m_inPass)
        purge();
}

void IntervalMgr::clear()
{
    for (uint32_t i = 0; i < m_held.timers.length(); ++i)
        m_held.timers.get(i)->cancel();
    if (m_removalsDeferred)
        return;
    purge();
    m_fastCount = 0;
}

} // namespace coreplayer
