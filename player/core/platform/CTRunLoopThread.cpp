#include "player/core/platform/CTRunLoopThread.h"

#include "gc/collector/GC.h"
#include "gc/heap/HeapEnterFrame.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/CTPlayerTimerGlue.h"

#include <optional>

namespace coreplayer {

namespace {

void lockBlocked(void* mutex)
{
    static_cast<std::recursive_mutex*>(mutex)->lock();
}

// The collector the calling thread owns, or null.
KKgc::GC* ownedCollector()
{
    KKgc::HeapEnterFrame* frame = KKgc::HeapEnterFrame::current();
    if (!frame || !frame->currentGC() || !frame->currentGC()->isOwnedByCurrentThread())
        return nullptr;
    return dynamic_cast<KKgc::GC*>(frame->currentGC());
}

} // namespace

CTRunLoopThread::CTRunLoopThread(const base::Clock& clock)
    : m_clock(clock)
{
}

CTRunLoopThread::~CTRunLoopThread()
{
    stop();
    lock();
    m_target = nullptr;
    unlock();
}

void CTRunLoopThread::lock()
{
    if (m_lock.try_lock())
        return;
    if (KKgc::GC* gc = ownedCollector())
        gc->callWithRegistersSaved(&lockBlocked, &m_lock);
    else
        m_lock.lock();
}

platform::RunLoop* CTRunLoopThread::prepareLoop()
{
    if (!m_preparedLoop)
        m_preparedLoop = std::make_unique<platform::RunLoop>(m_clock);
    if (!m_preparedLoop->isValid()) {
        m_preparedLoop.reset();
        return nullptr;
    }
    return m_preparedLoop.get();
}

void CTRunLoopThread::releaseLoop()
{
    m_preparedLoop.reset();
}

bool CTRunLoopThread::run()
{
    std::optional<platform::RunLoop> own;
    if (!m_preparedLoop)
        own.emplace(m_clock);
    platform::RunLoop& loop = m_preparedLoop ? *m_preparedLoop : *own;
    if (!loop.isValid())
        return false;
    lock();
    // The entry check: a stop that came before run ends it before the first
    // turn (a stop from now on quits the recorded loop).
    const bool stopped = m_stopRequested;
    if (!stopped)
        m_runLoop = &loop;
    unlock();
    if (stopped)
        return true;

    // Fire date in the past: the first step runs on the first turn, then
    // one every interval.
    // Both timers go when run ends: a prepared loop outlives the run.
    platform::RunLoop::TimerId repeating = 0;
    const platform::RunLoop::TimerId first = loop.addTimer(0, [this, &loop, &repeating] {
        fire();
        repeating = loop.addRepeatingTimer(kTickIntervalMs, [this] { fire(); });
    });
    loop.run();
    loop.cancelTimer(first);
    if (repeating)
        loop.cancelTimer(repeating);

    lock();
    m_runLoop = nullptr;
    unlock();
    return true;
}

void CTRunLoopThread::stop()
{
    lock();
    m_stopRequested = true;
    if (m_runLoop)
        m_runLoop->quit();
    unlock();
}

void CTRunLoopThread::setTarget(CTPlayer* player)
{
    lock();
    m_target = player;
    unlock();
}

bool CTRunLoopThread::perform(std::function<void(platform::RunLoop&)> task)
{
    lock();
    platform::RunLoop* loop = m_runLoop;
    if (loop)
        loop->post([loop, task = std::move(task)] { task(*loop); });
    unlock();
    return loop != nullptr;
}

bool CTRunLoopThread::stopRequested()
{
    lock();
    bool requested = m_stopRequested;
    unlock();
    return requested;
}

CTPlayer* CTRunLoopThread::target()
{
    lock();
    CTPlayer* player = m_target;
    unlock();
    return player;
}

void CTRunLoopThread::fire()
{
    CTPlayer* player = target();
    if (!player || !player->movieStarted()) {
        m_idleFirings.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    m_ticksRun.fetch_add(1, std::memory_order_acq_rel);
    // A step that shut the player down deleted it: tick it no more.
    if (!player->timerGlue().doPlay()) {
        lock();
        if (m_target == player)
            m_target = nullptr;
        unlock();
    }
}

} // namespace coreplayer
