/*
 * Runs a body on its own pthread and tracks its life through flags kept under one lock. start()
 * launches entry(), which calls the body through runBody() and reports its end through
 * bodyEnded(); stop() sets a flag for the body to poll, waits for the running flag to clear, then
 * joins. Ending and joining are separate steps: a finished body leaves a joinable thread behind,
 * which the next start(), stop() or join() reaps. Suspension has its own mutex and condition, so a
 * suspended body does not keep the life-cycle lock.
 */
#include "platform/threads/TSafeThread.h"

#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/threads/ThreadList.h"
#include "platform/threads/ThreadLog.h"

#include <cstring>
#include <cxxabi.h>
#include <unistd.h>

namespace platform {

namespace {

using Hold = KKgc::PlatformCriticalSectionLock;

unsigned long callingThreadId()
{
    return static_cast<unsigned long>(gettid());
}

unsigned long instance(const TSafeThread* thread)
{
    return reinterpret_cast<uintptr_t>(thread);
}

} // namespace

TSafeThread::TSafeThread(ThreadType type, HeapGuard guard, const base::Clock& clock)
    : m_type(type)
    , m_guard(guard)
    , m_clock(clock)
    , m_lock(std::make_unique<TMutex>())
{
}

TSafeThread::~TSafeThread()
{
    if (!stop(kDestructorStopMillis))
        threadLog("TSafeThread %lx: body still running after %u ms, waiting for it\n", instance(this),
            kDestructorStopMillis);
    join();
    // Destroyed after the join, since the body may use both until its thread is gone.
    pthread_cond_destroy(&m_suspendCondition);
    pthread_mutex_destroy(&m_suspendMutex);
}

bool TSafeThread::start(Body body, const char* name, size_t stackBytes, ThreadList* list, ThreadPriority priority)
{
    if (!body)
        return false;
    bool reapPrevious = false;
    pthread_t previous {};
    {
        Hold hold(*m_lock);
        if (m_running || m_stopRequested)
            return false;
        threadLog("Thread Start: id=%lx, instance=%lx\n", callingThreadId(), instance(this));
        // A body that ended earlier leaves its thread to be joined.
        if (m_joinable) {
            // Clearing m_joinable under the lock hands the old handle to this caller alone; a
            // pthread may be joined just once. The join itself runs unlocked, so other callers are
            // not held up by it.
            previous = m_thread;
            m_joinable = false;
            reapPrevious = true;
        }
    }
    if (reapPrevious)
        pthread_join(previous, nullptr);

    Hold hold(*m_lock);
    // The lock was free during the join, so every condition is tested again.
    if (m_running || m_stopRequested || m_joinable)
        return false;   // another start won meanwhile
    m_body = std::move(body);
    m_priority = priority;
    if (list) {
        m_owner = list;
        list->add(this);
    }
    m_name[0] = 0;
    if (name) {
        strncpy(m_name, name, kNameCapacity - 1);
        m_name[kNameCapacity - 1] = 0;
    }

    pthread_attr_t attributes;
    bool made = false;
    if (pthread_attr_init(&attributes) == 0) {
        // start() keeps m_lock until it returns, so even a body that ends at once waits in
        // bodyEnded() until m_thread and m_joinable are set.
        m_running = true;
        made = pthread_attr_setstacksize(&attributes, stackBytes) == 0
            && pthread_create(&m_thread, &attributes, entry, this) == 0;
        pthread_attr_destroy(&attributes);
    }
    // A refused stack size ends here as well as a failed creation; the listing and the body are
    // undone, so a later start() finds a clean state.
    if (!made) {
        m_running = false;
        m_body = nullptr;
        if (m_owner) {
            m_owner->remove(this);
            m_owner = nullptr;
        }
        return false;
    }
    m_joinable = true;
    return true;
}

void* TSafeThread::entry(void* self)
{
    auto* thread = static_cast<TSafeThread*>(self);
    // The system keeps 15 characters of a thread's name.
    char shortName[16];
    // pthread_setname_np refuses a longer name instead of cutting it, so it is cut here.
    strncpy(shortName, thread->m_name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = 0;
    if (shortName[0])
        pthread_setname_np(pthread_self(), shortName);
    try {
        thread->runBody();
    } catch (...) {
        // cancel() unwinds the thread with an exception that is no C++
        // object (so it has no type, and no reference may bind to it): the
        // body counts as ended, then the unwinding goes on. Anything else
        // stops here, at a thread top: nothing may escape into pthreads.
        if (!abi::__cxa_current_exception_type()) {
            // The line after the handler is not reached on this path, so the end is reported here.
            // The rethrow is required: glibc ends the process when a cancellation is swallowed.
            thread->bodyEnded();
            throw;
        }
    }
    thread->bodyEnded();
    return nullptr;
}

void TSafeThread::runBody()
{
    if (m_guard == HeapGuard::None || !KKgc::GCHeap::instance()) {
        m_body(*this);
        return;
    }
    KKgc::HeapEnterFrame frame;
    // The body is skipped, but entry() still calls bodyEnded(), so a waiting stop() sees a normal
    // end.
    if (frame.isRefused())
        return;
    (void)frame.run([this] { m_body(*this); });
}

void TSafeThread::bodyEnded()
{
    Hold hold(*m_lock);
    // m_joinable stays set below, because a thread cannot reap itself. Clearing the stop request
    // is what lets start() succeed again.
    if (!m_running)
        return;
    if (m_owner) {
        m_owner->remove(this);
        m_owner = nullptr;
    }
    m_running = false;
    m_stopRequested = false;
}

bool TSafeThread::isRunning() const
{
    Hold hold(*m_lock);
    return m_running;
}

bool TSafeThread::stopRequested() const
{
    Hold hold(*m_lock);
    return m_stopRequested;
}

ThreadList* TSafeThread::owner() const
{
    Hold hold(*m_lock);
    return m_owner;
}

bool TSafeThread::stop(uint32_t timeoutMillis)
{
    {
        Hold hold(*m_lock);
        if (!m_running) {
            // Reap a body that ended on its own.
            if (!m_joinable)
                return true;
        } else {
            m_stopRequested = true;
        }
    }
    // With a time-out of 50 the checks fall at about 0, 20 and 40 ms; the last sleep passes the
    // deadline and the check after the loop catches a body that ended during it. A time-out of 0
    // still sleeps once. After a false result the request stays set, so start() refuses until the
    // body ends.
    const uint64_t deadline = m_clock.nowMillis() + timeoutMillis;
    do {
        if (!isRunning()) {
            join();
            return true;
        }
        sleepMillis(kStopPollMillis);
    } while (m_clock.nowMillis() < deadline);
    if (!isRunning()) {
        join();
        return true;
    }
    return false;
}

void TSafeThread::join()
{
    pthread_t thread;
    {
        // The handle is claimed under the lock but joined outside it: the ending body needs this
        // lock in bodyEnded(), and holding it here would deadlock.
        Hold hold(*m_lock);
        if (!m_joinable)
            return;
        thread = m_thread;
        m_joinable = false;
    }
    pthread_join(thread, nullptr);
}

void TSafeThread::cancel()
{
    Hold hold(*m_lock);
    // m_joinable guarantees that the handle has not been joined yet. The cancelled thread still
    // has to be reaped by a join.
    if (m_running && m_joinable)
        pthread_cancel(m_thread);
}

void TSafeThread::markForSuspend()
{
    pthread_mutex_lock(&m_suspendMutex);
    threadLog("Mark thread for suspending: id=%lx, instance=%lx\n", callingThreadId(), instance(this));
    threadLog("TSafeThread %lx: Marked for suspending\n", callingThreadId());
    m_suspendMark = true;
    pthread_mutex_unlock(&m_suspendMutex);
}

void TSafeThread::checkSuspend()
{
    pthread_mutex_lock(&m_suspendMutex);
    // Testing the mark under the mutex that resume() takes means no wake-up is lost between the
    // test and the wait; the wait releases the mutex while blocked.
    if (m_suspendMark) {
        threadLog("Thread Suspended: id=%lx, instance=%lx\n", callingThreadId(), instance(this));
        // A spurious wake-up does not end the suspension: only resume does.
        while (m_suspendMark)
            pthread_cond_wait(&m_suspendCondition, &m_suspendMutex);
    }
    pthread_mutex_unlock(&m_suspendMutex);
}

void TSafeThread::resume()
{
    pthread_mutex_lock(&m_suspendMutex);
    // Clearing the mark before the body reaches checkSuspend() cancels the suspension altogether.
    m_suspendMark = false;
    threadLog("Thread Resumed: id=%lx, instance=%lx\n", callingThreadId(), instance(this));
    pthread_cond_broadcast(&m_suspendCondition);
    pthread_mutex_unlock(&m_suspendMutex);
}

bool TSafeThread::isMarkedForSuspend() const
{
    pthread_mutex_lock(&m_suspendMutex);
    bool marked = m_suspendMark;
    pthread_mutex_unlock(&m_suspendMutex);
    return marked;
}

} // namespace platform
