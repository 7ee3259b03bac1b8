/*
 * Drives one thread's posted tasks, timers and sources from a single blocking wait. Other threads
 * reach only the posted queue, under its lock, the quit flag and the eventfd; the timer and source
 * containers have no lock and stay with the loop's thread. Each timer sits in a map by id, which
 * holds its task, and in a set ordered by deadline, and the two have to be changed together. A
 * turn counter keeps work armed during a turn from firing in it.
 */
#include "platform/runloop/RunLoop.h"

#include "platform/runloop/RunLoopSource.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr uint64_t kNanosPerMilli = 1000000;
}

RunLoop::RunLoop(const base::Clock& clock)
    : m_clock(clock)
    , m_loopThread(std::this_thread::get_id())
    , m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

RunLoop::~RunLoop()
{
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void RunLoop::post(Task task)
{
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> hold(m_postLock);
        wasEmpty = m_posted.empty();
        m_posted.push_back(std::move(task));
    }
    // The loop reads the descriptor before it takes the queue, so one write
    // per empty-to-filled change is enough to wake it.
    if (wasEmpty && m_wakeFd >= 0) {
        uint64_t one = 1;
        while (write(m_wakeFd, &one, sizeof(one)) < 0 && errno == EINTR) { }
    }
}

void RunLoop::quit()
{
    // The flag is stored before the write, so a loop woken by the descriptor finds it set.
    m_quit.store(true, std::memory_order_release);
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        while (write(m_wakeFd, &one, sizeof(one)) < 0 && errno == EINTR) { }
    }
}

RunLoop::TimerId RunLoop::arm(uint64_t delayNanos, uint64_t intervalNanos, Task task)
{
    TimerId id = m_nextTimerId++;
    Timer timer;
    timer.deadlineNanos = m_clock.nowNanos() + delayNanos;
    timer.intervalNanos = intervalNanos;
    // Outside a turn this is the last turn's number, so the next turn may already fire the timer.
    timer.armedTurn = m_turn;
    timer.task = std::move(task);
    m_queue.insert({ timer.deadlineNanos, id });
    m_timers.emplace(id, std::move(timer));
    return id;
}

RunLoop::TimerId RunLoop::addTimer(uint64_t delayMillis, Task task)
{
    return arm(delayMillis * kNanosPerMilli, 0, std::move(task));
}

RunLoop::TimerId RunLoop::addRepeatingTimer(uint64_t intervalMillis, Task task)
{
    // An interval of 0 would mark the timer as one-shot, so it is raised to 1 ms.
    uint64_t interval = std::max<uint64_t>(intervalMillis, 1) * kNanosPerMilli;
    return arm(interval, interval, std::move(task));
}

bool RunLoop::cancelTimer(TimerId id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return false;
    // When a timer cancels itself from its own task, its key has already left the queue and this
    // erases nothing.
    m_queue.erase({ found->second.deadlineNanos, id });
    m_timers.erase(found);
    return true;
}

void RunLoop::addSource(RunLoopSource* source)
{
    if (source && std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void RunLoop::removeSource(RunLoopSource* source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

std::set<RunLoop::QueueKey>::iterator RunLoop::nextDue(uint64_t nowNanos)
{
    // Timers armed in this turn are stepped over rather than ending the search, since an older one
    // may sort behind them. With now at 110, one armed this turn for 100 is skipped and an older
    // one due at 105 is returned.
    for (auto it = m_queue.begin(); it != m_queue.end() && it->first <= nowNanos; ++it) {
        if (m_timers.at(it->second).armedTurn < m_turn)
            return it;
    }
    return m_queue.end();
}

void RunLoop::fireDueTimers()
{
    // Read once, so timers that fall due while these tasks run wait for a later turn.
    const uint64_t now = m_clock.nowNanos();
    // The search starts afresh after each task, because a task may add or cancel timers and
    // invalidate an iterator.
    for (auto due = nextDue(now); due != m_queue.end(); due = nextDue(now)) {
        TimerId id = due->second;
        m_queue.erase(due);
        // Moved out first, so that a task cancelling its own timer erases the map entry without
        // destroying the function being run.
        Task task = std::move(m_timers.at(id).task);
        task();
        // The task may have cancelled its own timer.
        auto found = m_timers.find(id);
        if (found == m_timers.end())
            continue;
        Timer& timer = found->second;
        if (!timer.intervalNanos) {
            m_timers.erase(found);
            continue;
        }
        // With a 10 ms interval and a deadline of 100, a task ending at 103 gives 110. One ending
        // at 125 has passed 110, so the next deadline becomes 135.
        timer.deadlineNanos += timer.intervalNanos;
        const uint64_t later = m_clock.nowNanos();
        if (timer.deadlineNanos <= later)
            timer.deadlineNanos = later + timer.intervalNanos;
        timer.armedTurn = m_turn;
        timer.task = std::move(task);
        m_queue.insert({ timer.deadlineNanos, id });
    }
}

void RunLoop::runPostedTasks()
{
    if (m_wakeFd >= 0) {
        // Reading resets the eventfd's count to zero; otherwise each later poll would return at
        // once. The descriptor is non-blocking, so a turn that nobody woke gets through too.
        uint64_t count;
        while (read(m_wakeFd, &count, sizeof(count)) < 0 && errno == EINTR) { }
    }
    std::deque<Task> tasks;
    {
        std::lock_guard<std::mutex> hold(m_postLock);
        // Swapping lets the tasks run without the lock, which a task calling post() needs to take.
        tasks.swap(m_posted);
    }
    for (Task& task : tasks)
        task();
}

int RunLoop::waitMillis(int maxWaitMillis) const
{
    int64_t limit = maxWaitMillis < 0 ? -1 : maxWaitMillis;
    auto bound = [&](int64_t millis) {
        if (millis >= 0 && (limit < 0 || millis < limit))
            limit = millis;
    };
    {
        std::lock_guard<std::mutex> hold(m_postLock);
        if (!m_posted.empty())
            return 0;
    }
    if (!m_queue.empty()) {
        uint64_t deadline = m_queue.begin()->first;
        uint64_t now = m_clock.nowNanos();
        // Rounded up: waking early would only cost another turn.
        bound(deadline <= now ? 0 : int64_t((deadline - now + kNanosPerMilli - 1) / kNanosPerMilli));
    }
    for (RunLoopSource* source : m_sources)
        bound(source->maxWaitMillis());
    return limit > INT_MAX ? INT_MAX : int(limit);
}

void RunLoop::wait(int timeoutMillis)
{
    if (m_wakeFd < 0) {
        if (timeoutMillis > 0)
            usleep(useconds_t(timeoutMillis) * 1000);
        return;
    }
    pollfd wake { m_wakeFd, POLLIN, 0 };
    while (poll(&wake, 1, timeoutMillis) < 0 && errno == EINTR) { }
}

void RunLoop::runOnce(int maxWaitMillis)
{
    ++m_turn;
    int timeout = waitMillis(maxWaitMillis);
    if (timeout != 0)
        wait(timeout);
    runPostedTasks();
    fireDueTimers();
    // Indexed with the size read again each time, because a dispatch that adds a source may
    // reallocate the vector.
    for (size_t i = 0; i < m_sources.size(); ++i)
        m_sources[i]->dispatch();
}

void RunLoop::run()
{
    while (!m_quit.load(std::memory_order_acquire))
        runOnce(-1);
    m_quit.store(false, std::memory_order_release);
}

void RunLoop::advance(base::ManualClock& clock, uint64_t millis)
{
    const uint64_t target = clock.nowNanos() + millis * kNanosPerMilli;
    // A 10 ms repeating timer armed at 0 and advanced by 25 gets turns at 10 and 20, then the
    // closing turn at 25. Timers armed along the way count too if they fall within the target.
    while (!m_queue.empty() && m_queue.begin()->first <= target) {
        uint64_t deadline = m_queue.begin()->first;
        // A deadline already passed must not move the clock backwards.
        if (deadline > clock.nowNanos())
            clock.setNanos(deadline);
        runOnce(0);
    }
    clock.setNanos(target);
    runOnce(0);
}

} // namespace platform
