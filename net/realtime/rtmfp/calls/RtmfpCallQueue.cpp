/*
 * Passes calls from other threads to the loop through a queue and a single marshalled slot, all
 * guarded by m_lock. Callers store the call and signal a pipe; the loop drains that pipe, takes
 * the call under the lock and runs it with the lock released, so a call may itself post.
 */
#include "net/realtime/rtmfp/calls/RtmfpCallQueue.h"

bool RtmfpCallQueue::start()
{
    if (!m_postedPipe.open() || !m_marshalledPipe.open())
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_running = true;
    return true;
}

void RtmfpCallQueue::stop()
{
    // Declared outside the locked block, so the dropped calls and what they captured are destroyed
    // after the lock is released.
    std::deque<Call> dropped;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_running = false;
        dropped.swap(m_posted);
    }
    m_done.notify_all();
}

bool RtmfpCallQueue::running() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_running;
}

bool RtmfpCallQueue::post(Call call)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_running || !call)
            return false;
        m_posted.push_back(std::move(call));
    }
    m_postedPipe.signal();
    return true;
}

RtmfpCallQueue::Result RtmfpCallQueue::call(Call call)
{
    if (!call)
        return Result::NotRun;
    std::lock_guard<std::mutex> one(m_callers);
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_running)
        return Result::NotRun;
    m_marshalled = std::move(call);
    m_pending = true;
    m_begun = false;
    m_finished = false;
    m_marshalledPipe.signal();
    // Once begun, a call is waited for even if the queue stops, because it may use the caller's
    // variables. The wait releases m_lock, which lets the loop in.
    m_done.wait(hold, [&] { return m_finished || (!m_running && !m_begun); });
    const bool ran = m_finished;
    m_pending = false;
    m_marshalled = nullptr;
    return ran ? Result::Ran : Result::NotRun;
}

bool RtmfpCallQueue::runOnePosted()
{
    // Drained before looking at the queue: a post arriving later signals again, so its wake is not
    // lost.
    m_postedPipe.drain();
    Call call;
    bool more = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_posted.empty())
            return false;
        call = std::move(m_posted.front());
        m_posted.pop_front();
        more = !m_posted.empty();
    }
    // What is left wakes the loop again.
    if (more)
        m_postedPipe.signal();
    call();
    return true;
}

void RtmfpCallQueue::runMarshalled()
{
    m_marshalledPipe.drain();
    Call call;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Ignores a wake whose caller has already left or whose call has begun, so no call runs
        // twice.
        if (!m_pending || m_begun || !m_running)
            return;
        m_begun = true;
        call = m_marshalled;
    }
    call();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finished = true;
    }
    m_done.notify_all();
}

size_t RtmfpCallQueue::postedCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_posted.size();
}
