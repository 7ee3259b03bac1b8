/*
 * Sleeps on a monitor until a wake-up, a timeout or the termination of the waiting worker. The
 * constructor leaves the monitor locked and the node listed, wait may then be called repeatedly,
 * and the destructor undoes both. Marked wake-ups, which serve interrupts, are filtered out here
 * unless they concern this worker.
 */
#include "vm/exec/workers/InterruptibleWait.h"

#include "base/Clock.h"
#include "vm/exec/workers/IsolateWaitState.h"
#include "vm/exec/workers/Safepoint.h"
#include "vm/exec/workers/WaitableMonitor.h"

#include <algorithm>
#include <limits>

namespace qorex {

InterruptibleWait::InterruptibleWait(WaiterNode& node, WaitableMonitor& monitor, IsolateWaitState* isolate)
    : m_node(node)
    , m_monitor(monitor)
    , m_isolate(isolate)
{
    if (m_isolate)
        m_isolate->beginWaitOn(&m_monitor);
    else
        Safepoint::lock(m_monitor);
    m_monitor.append(&m_node);
}

InterruptibleWait::~InterruptibleWait()
{
    // The list is changed while the monitor is still locked; the worker's wait state is ended
    // after the unlock.
    m_monitor.remove(&m_node);
    m_monitor.unlock();
    if (m_isolate)
        m_isolate->endWait();
}

bool InterruptibleWait::isolateInterrupted() const
{
    return m_isolate && m_isolate->isInterrupted();
}

void InterruptibleWait::wait(int64_t timeoutMillis)
{
    m_timedOut = false;
    // A worker already interrupted must not go to sleep, as the wake-up for that interrupt may be
    // over.
    m_interrupted = isolateInterrupted();
    if (m_interrupted)
        return;
    m_monitor.addWaiting(1);
    timeoutMillis = std::min(timeoutMillis, kMaxWaitMillis);
    const uint64_t deadline = timeoutMillis >= 0 ? base::monotonicMillis() + uint64_t(timeoutMillis) : 0;
    bool consumedMarkedWakeup = false;
    for (;;) {
        // Read before sleeping, so that a real wake-up arriving together with a marked one shows
        // as a changed number.
        const uint64_t generation = m_monitor.wakeGeneration();
        if (timeoutMillis < 0) {
            Safepoint::condWait(m_monitor);
        } else {
            uint64_t now = base::monotonicMillis();
            if (now < deadline) {
                uint64_t remaining = std::min<uint64_t>(deadline - now, std::numeric_limits<uint32_t>::max());
                // Sleeps only for what is left until the deadline, so marked wake-ups do not
                // lengthen the wait.
                m_timedOut = Safepoint::timedWait(m_monitor, uint32_t(remaining));
            } else if (consumedMarkedWakeup) {
                m_timedOut = true;
            } else {
                // Reached with a timeout of 0, for example: one zero-length wait is still made.
                // Once a marked wake-up was consumed, a passed deadline counts as timed out
                // directly.
                m_timedOut = Safepoint::timedWait(m_monitor, 0);
            }
        }
        m_interrupted = isolateInterrupted();
        // An unmarked wake-up returns at once, even a spurious one.
        if (!m_node.marked)
            break;
        // A marked wake-up for some worker's interrupt: ours, or keep waiting
        // unless a real wake-up came meanwhile.
        m_node.marked = false;
        m_monitor.consumeMarkedWakeup();
        consumedMarkedWakeup = true;
        if (m_interrupted || m_timedOut || m_monitor.wakeGeneration() != generation)
            break;
    }
    m_monitor.addWaiting(-1);
}

} // namespace qorex
