#pragma once
// A platform thread object over pthreads, with a type number, a name, a
// polite stop request, cooperative suspension and registration in a
// player's ThreadList.
//
// Life cycle: constructed (not running) -> started (running) -> stop
// requested (optional) -> body ended (running and the stop request cleared)
// -> started again or destroyed. A failed start leaves it not running.
// Suspension is orthogonal: marked -> blocked at the next checkSuspend ->
// resumed.
//
// The body runs with an explicit stack size (the dispatch limits run on the
// native stack). With HeapGuard::Enter it runs inside a heap enter frame, so
// an out-of-memory abort ends the body there; when the heap exists but
// refuses entry (it is aborting) the body is not run. A process without a
// heap runs the body as it is. Threads that outlive heaps (the process-wide
// worker pool) use HeapGuard::None.
//
// Every time-out is measured in 64-bit milliseconds of the thread's clock,
// never on the wrapping script timer.

#include "base/Clock.h"
#include "platform/threads/TMutex.h"
#include "platform/threads/ThreadType.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>

namespace platform {

class ThreadList;

class TSafeThread {
public:
    using Body = std::function<void(TSafeThread&)>;
    enum class HeapGuard : uint8_t { Enter, None };

    static constexpr size_t kDefaultStackBytes = 1024 * 1024;
    static constexpr uint32_t kStopPollMillis = 20;
    static constexpr uint32_t kDestructorStopMillis = 2000;
    static constexpr size_t kNameCapacity = 128;   // 127 characters and the terminator

    explicit TSafeThread(ThreadType type = ThreadType::Untyped, HeapGuard guard = HeapGuard::Enter,
        const base::Clock& clock = base::Clock::system());
    // Stops with a 2000 ms time-out. A body still running after that is
    // waited for without limit (its thread uses this object), after a log line.
    ~TSafeThread();
    TSafeThread(const TSafeThread&) = delete;
    TSafeThread& operator=(const TSafeThread&) = delete;

    // Starts the body on a new thread. False, with no thread made, while a
    // body runs, while a stop request is still set, or when pthreads refuse.
    // 'name' (at most 127 characters kept; the system sees the first 15)
    // names the thread. With 'list' the thread is listed there until its
    // body ends.
    [[nodiscard]] bool start(Body body, const char* name = nullptr, size_t stackBytes = kDefaultStackBytes,
        ThreadList* list = nullptr, ThreadPriority priority = ThreadPriority::Normal);

    // True from a successful start until the body has returned.
    bool isRunning() const;
    // Set by stop() until the body ends; bodies that loop poll it.
    bool stopRequested() const;

    // Requests the end and checks every 20 ms for at most 'timeoutMillis' of
    // the clock. True when the body has ended (its thread is then joined),
    // at once for a thread that is not running (no request is left set).
    [[nodiscard]] bool stop(uint32_t timeoutMillis);

    // Waits for the body without limit; nothing when no thread was started.
    void join();

    // Cancels the thread at its next cancellation point (its body then
    // counts as ended); nothing when no thread runs.
    void cancel();

    // Cooperative suspension. markForSuspend and resume may come from any
    // thread; the body calls checkSuspend at its safe points and blocks
    // there while the mark is set.
    void markForSuspend();
    void checkSuspend();
    void resume();
    bool isMarkedForSuspend() const;

    ThreadType type() const { return m_type; }
    ThreadPriority priority() const { return m_priority; }
    const char* name() const { return m_name; }
    ThreadList* owner() const;

private:
    static void* entry(void* self);
    void runBody();
    void bodyEnded();

    const ThreadType m_type;
    const HeapGuard m_guard;
    const base::Clock& m_clock;
    char m_name[kNameCapacity] {};
    ThreadPriority m_priority = ThreadPriority::Normal;

    // Guards the start sequence, m_running, m_stopRequested and m_owner.
    // Held by pointer: the lock's destructor may throw (it unlinks from the
    // abort-unwind list), and the thread's must not.
    std::unique_ptr<TMutex> m_lock;
    bool m_running = false;
    bool m_stopRequested = false;
    ThreadList* m_owner = nullptr;
    Body m_body;
    pthread_t m_thread {};
    bool m_joinable = false;   // a thread was made and not yet joined

    // Taken alone, never with m_lock.
    mutable pthread_mutex_t m_suspendMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t m_suspendCondition = PTHREAD_COND_INITIALIZER;
    bool m_suspendMark = false;
};

} // namespace platform
