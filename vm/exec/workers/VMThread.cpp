/*
 * Runs a Runnable on its own pthread and lets others wait for its end through one monitor. The
 * starter publishes handle and state under that monitor, and the new thread passes through it
 * before doing its work, then sets Finished and notifies. Joiners and the destructor wait on the
 * same monitor, which therefore has to outlive them.
 */
#include "vm/exec/workers/VMThread.h"

#include "vm/exec/workers/Safepoint.h"

#include <atomic>

namespace qorex {

namespace {

// fetch_add returns the old value, so the first object gets 0 + 1 and is named "Thread-1".
std::atomic<int32_t> s_threadCounter { 0 };
thread_local VMThread* t_currentThread = nullptr;

} // namespace

VMThread::VMThread(Runnable* runnable)
    : m_runnable(runnable)
    , m_name("Thread-" + std::to_string(s_threadCounter.fetch_add(1, std::memory_order_relaxed) + 1))
{
}

VMThread::~VMThread()
{
    StoppableLock hold(m_monitor);
    if (m_started) {
        while (m_state == State::Started || m_joiners > 0)
            Safepoint::condWait(m_monitor);
    }
}

bool VMThread::start()
{
    vmpi_thread_attr_t attributes;
    if (!VMPI_initThreadAttributes(&attributes))
        return false;
    bool started = VMPI_setThreadStackSize(&attributes, kDefaultStackSize) && startWithAttributes(&attributes);
    pthread_attr_destroy(&attributes);
    return started;
}

bool VMThread::startWithAttributes(vmpi_thread_attr_t* attributes)
{
    StoppableLock hold(m_monitor);
    // The monitor stays held across thread creation, so the new thread cannot go on before handle
    // and state are set. A second start fails, because m_started is never reset.
    if (m_started || !VMPI_startThread(&m_handle, attributes, threadMain, this))
        return false;
    m_started = true;
    m_state = State::Started;
    return true;
}

void* VMThread::threadMain(void* argument)
{
    auto* self = static_cast<VMThread*>(argument);
    t_currentThread = self;
    // Runs only after the starter has left startWithAttributes.
    self->m_monitor.lock();
    self->m_monitor.unlock();
    self->m_runnable->run();

    self->m_monitor.lock();
    VMPI_detachThread(self->m_handle);
    self->m_state = State::Finished;
    self->m_monitor.notifyAll();
    t_currentThread = nullptr;
    // 'self' may be destroyed from here on.
    self->m_monitor.unlock();
    return nullptr;
}

void VMThread::join()
{
    StoppableLock hold(m_monitor);
    if (!m_started)
        return;
    // Counted so that the destructor keeps the monitor alive until this joiner has woken and left.
    ++m_joiners;
    while (m_state != State::Finished)
        Safepoint::condWait(m_monitor);
    --m_joiners;
    // The destructor may be waiting for the last joiner.
    m_monitor.notifyAll();
}

VMThread::State VMThread::state()
{
    StoppableLock hold(m_monitor);
    return m_state;
}

vmpi_thread_t VMThread::handle()
{
    StoppableLock hold(m_monitor);
    return m_handle;
}

VMThread* VMThread::current()
{
    return t_currentThread;
}

} // namespace qorex
