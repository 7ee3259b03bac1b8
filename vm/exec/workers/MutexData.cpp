/*
 * Implements a recursive mutex with a fair queue on top of a pthread mutex. The owner token and
 * count handle re-entry, while other threads register in the lockers monitor and only the first of
 * them tries the pthread mutex. Releasing clears ownership, unlocks, then wakes the queue so that
 * its head can try again.
 */
#include "vm/exec/workers/MutexData.h"

#include "vm/exec/workers/InterruptibleWait.h"
#include "vm/exec/workers/ThreadToken.h"

namespace qorex {

MutexData* MutexData::create()
{
    auto* data = new MutexData;
    data->m_initialized = VMPI_recursiveMutexInit(&data->m_mutex);
    // Either part may have failed; the destructor destroys the pthread mutex only if it was made,
    // so deleting a half-built object works.
    if (!data->m_initialized || !data->m_lockers.isInitialized()) {
        delete data;
        return nullptr;
    }
    return data;
}

MutexData::~MutexData()
{
    if (m_initialized)
        VMPI_recursiveMutexDestroy(&m_mutex);
}

bool MutexData::isOwnedByCurrentThread() const
{
    // Relaxed order is enough: a thread's own token is stored only by that thread, so the
    // comparison cannot be wrong about itself.
    return m_owner.load(std::memory_order_relaxed) == currentThreadToken();
}

void MutexData::becomeOwner(uint64_t recursion)
{
    m_owner.store(currentThreadToken(), std::memory_order_relaxed);
    m_recursion = recursion;
}

void MutexData::release()
{
    m_recursion = 0;
    // Cleared before the unlock, since afterwards the next owner may already be storing its own
    // token and count.
    m_owner.store(nullptr, std::memory_order_relaxed);
    pthread_mutex_unlock(&m_mutex);
    m_lockers.notifyAll();
}

bool MutexData::acquireInLine(IsolateWaitState* isolate)
{
    WaiterNode node;
    InterruptibleWait wait(node, m_lockers, isolate);
    for (;;) {
        if (m_lockers.isFirst(&node) && pthread_mutex_trylock(&m_mutex) == 0)
            return true;
        wait.wait(-1);
        if (wait.interrupted()) {
            // The next in line may be asleep while the mutex is free.
            if (m_lockers.isFirst(&node))
                m_lockers.wakeWaiters();
            return false;
        }
    }
}

bool MutexData::lock(IsolateWaitState* isolate)
{
    // Re-entry must be caught first: an owner that joined the queue could end up behind threads
    // waiting for it to unlock.
    if (isOwnedByCurrentThread()) {
        ++m_recursion;
        return true;
    }
    if (!acquireInLine(isolate))
        return false;
    becomeOwner(1);
    return true;
}

bool MutexData::tryLock()
{
    if (isOwnedByCurrentThread()) {
        ++m_recursion;
        return true;
    }
    // A free mutex with waiters is left to them, otherwise a caller could overtake the queue.
    if (m_lockers.hasWaiters() || pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    becomeOwner(1);
    return true;
}

bool MutexData::unlock()
{
    if (!isOwnedByCurrentThread())
        return false;
    // After two locks, the first unlock leaves the count at 1 and keeps the mutex; the second
    // reaches 0 and releases it.
    if (--m_recursion == 0)
        release();
    return true;
}

} // namespace qorex
