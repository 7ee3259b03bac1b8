#pragma once
// The action runner of a debugged player: the player's queued action work
// runs on a second thread (the action thread) while the main thread keeps
// its loop alive, so that a debugger can hold a run at a stop and the host
// can still show its dialogs and serve the connection. The two threads hand
// control back and forth through a request queue and the auto-reset reply
// event, so that only one of them works on the player at a time:
//   - the main thread posts a request (run, result) and waits for the reply;
//   - the action thread takes requests (waking at each post, at least every
//     2 ms) and signals the reply when the work is done;
//   - code on the action thread that needs the main thread (an alert, a
//     debugger stop) signals the reply early and waits for a result request
//     carrying its token.
//
// Every wait of the main thread is bounded (replyLimitMillis): a wait that
// runs out answers false and is counted (replyTimeouts), and the reply event
// is cleared before each new request so that a late reply cannot answer it.
// A wait for a result consumes results for other tokens and keeps the run
// requests it takes: they run when the run in progress has ended, before its
// reply, so the main thread (waiting for that reply) still stays out of the
// player while they run. A quit ends the wait with 0 (the kept runs are
// dropped) and is served first by the thread body.
//
// Unthreaded (setThreaded(false), or a manager never started), every
// operation works on the calling thread: a run request runs the work at
// once, a result only clears the in-script flag and a wait pumps the
// debugger and answers 1.

#include "player/display/actions/DoActionsManager.h"

#include "platform/threads/PlatformEvent.h"
#include "platform/threads/TSafeThread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace KKgc {
class GC;
} // namespace KKgc

namespace coreplayer {

// What the manager does to the player; the session supplies it.
class ActionThreadHost {
public:
    virtual ~ActionThreadHost() = default;
    // The run's work on the player ('flag' as doActions was given): the
    // entry into the player, the emptied lists, the deferred calls.
    virtual void runQueuedWork(int flag) = 0;
    // A run first checks whether the player must shut down.
    virtual bool mustShutdown() { return false; }
    virtual void shutdown() { }
    virtual void setInScript(bool inScript) = 0;
    virtual bool inScript() const = 0;
    // Serves the debugger's incoming messages once; false when no debugger
    // is connected.
    virtual bool pumpDebugger() = 0;
    // The stop notices of a debugger halt (a wait for token 0).
    virtual void sendHaltNotices() = 0;
};

class ActionThreadManager final : public DoActionsManager {
public:
    enum Code : int32_t { kRun = 1026, kResult = 1027, kQuit = 1028 };
    // The tokens a result answers.
    enum Token : int32_t { kHaltToken = 0, kPromptToken = 1, kAlertToken = 2 };
    struct Request {
        int32_t code = 0;
        int32_t value = 0;
        int32_t extra = 0;
    };

    static constexpr size_t kStackBytes = 4 * 1024 * 1024;
    static constexpr uint32_t kPollMillis = 2;
    static constexpr uint32_t kDefaultReplyLimitMillis = 60000;

    // 'gc' (may be null): the collector the waits leave while they block.
    ActionThreadManager(ActionThreadHost& host, KKgc::GC* gc, uint32_t replyLimitMillis = kDefaultReplyLimitMillis);
    // Ends the action thread: a quit, then a bounded wait for its end.
    ~ActionThreadManager() override;
    ActionThreadManager(const ActionThreadManager&) = delete;
    ActionThreadManager& operator=(const ActionThreadManager&) = delete;

    // Starts the action thread; false (and unthreaded) when it cannot start.
    bool start();

    // ---- Main thread ----
    // Each answers false when the action thread did not reply in time.
    bool requestRun(int flag);
    bool sendResult(int value, int token);
    bool resume();

    // ---- The action thread (any thread when unthreaded) ----
    // The result for 'token' (0 or 1); 0 when the manager is being destroyed.
    int waitForResult(int token);

    bool isActionThread() const;
    bool isThreaded() const { return m_threaded.load(std::memory_order_acquire); }
    void setThreaded(bool threaded) { m_threaded.store(threaded, std::memory_order_release); }
    bool running() const { return m_running.load(std::memory_order_acquire); }

    void post(int32_t code, int32_t value, int32_t extra);
    bool take(Request& out);
    size_t queued() const;
    // The main thread's waits that ran out of time.
    uint32_t replyTimeouts() const { return m_replyTimeouts.load(std::memory_order_relaxed); }

    // ---- What the action runner asks ----
    bool isActive() const override { return isThreaded() && m_thread.isRunning(); }
    bool isExecuting() const override { return running(); }
    bool insideRun() const override { return running(); }
    bool onActionThread() const override { return isActionThread(); }
    bool onOwnExecutionContext() const override { return isActionThread(); }
    void runActions(int flag) override { (void)requestRun(flag); }
    void continueSuspended(bool) override { (void)resume(); }

private:
    void body();
    void run(int flag);
    // Posts and waits for the reply (outside the collector).
    bool postAndWait(int32_t code, int32_t value, int32_t extra);
    bool waitReply();
    // Takes the next request, waiting until one arrives.
    void takeWaiting(Request& out);
    void putBackFirst(const Request& request);

    ActionThreadHost& m_host;
    KKgc::GC* const m_gc;
    const uint32_t m_replyLimitMillis;

    mutable std::mutex m_queueLock;
    std::deque<Request> m_queue;
    platform::PlatformEvent m_posted;
    platform::PlatformEvent m_reply;
    platform::PlatformEvent m_done;
    // Run requests a wait took (their flags): the action thread's alone.
    std::deque<int> m_deferredRuns;

    std::atomic<bool> m_threaded { true };
    std::atomic<bool> m_running { false };
    std::atomic<uint32_t> m_replyTimeouts { 0 };
    std::atomic<std::thread::id> m_threadId {};
    platform::TSafeThread m_thread;
};

} // namespace coreplayer
