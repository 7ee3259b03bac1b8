/*
 * Wraps a recursive mutex with an owner token and two counters. lock() and unlock() move the
 * depth, while enter() and leave() also track levels taken under a heap enter frame and keep the
 * section on that frame's unwind list while that count is above zero. An enter() therefore needs
 * both leave() and unlock() to undo it.
 */
#include "gc/util/locks/PlatformCriticalSection.h"

#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/HeapLock.h"

namespace KKgc {

namespace {
uintptr_t thisThread() { return HeapLock::currentThreadToken(); }
}

PlatformCriticalSection::PlatformCriticalSection()
{
    VMPI_recursiveMutexInit(&m_mutex);
}

PlatformCriticalSection::~PlatformCriticalSection()
{
    if (isLinked())
        HeapEnterFrame::removeAbortUnwindObject(this);
    VMPI_recursiveMutexDestroy(&m_mutex);
}

bool PlatformCriticalSection::isHeldByCurrentThread() const
{
    // Relaxed order is enough: only the calling thread ever stores its own token, so a stale value
    // from another thread cannot match it.
    return m_owner.load(std::memory_order_relaxed) == thisThread();
}

void PlatformCriticalSection::lock()
{
    pthread_mutex_lock(&m_mutex);
    m_owner.store(thisThread(), std::memory_order_relaxed);
    ++m_lockDepth;
}

bool PlatformCriticalSection::tryLock()
{
    if (pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    m_owner.store(thisThread(), std::memory_order_relaxed);
    ++m_lockDepth;
    return true;
}

void PlatformCriticalSection::unlock()
{
    if (!isHeldByCurrentThread() || m_lockDepth == 0)
        return;
    // The owner is cleared while the mutex is still held; afterwards it could erase the next
    // holder's token.
    if (--m_lockDepth == 0)
        m_owner.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&m_mutex);
}

void PlatformCriticalSection::enter()
{
    lock();
    // Without a frame the mutex is locked but the level is not counted, so leave() has nothing to
    // undo.
    if (!HeapEnterFrame::current())
        return;
    if (m_recursion++ == 0)
        HeapEnterFrame::addAbortUnwindObject(this);
}

void PlatformCriticalSection::leave()
{
    if (!isHeldByCurrentThread() || m_recursion == 0 || !HeapEnterFrame::current())
        return;
    if (--m_recursion == 0)
        HeapEnterFrame::removeAbortUnwindObject(this);
}

void PlatformCriticalSection::leaveAll()
{
    if (!isHeldByCurrentThread())
        return;
    // Zeroing the count makes later leave() calls from unwound scopes return early.
    m_recursion = 0;
    HeapEnterFrame::removeAbortUnwindObject(this);
    while (m_lockDepth)
        unlock();
}

} // namespace KKgc
