#include "player/display/actions/ActionThreadManager.h"

#include "gc/collector/GC.h"

#include <cstdio>

namespace coreplayer {

namespace {

// Runs 'work' outside the collector when the calling thread holds it (so
// that the other thread can enter it meanwhile), else as it is.
template <typename Work>
void blockingCall(KKgc::GC* gc, Work& work)
{
    if (!gc || !gc->isOwnedByCurrentThread()) {
        work();
        return;
    }
    gc->callWithRegistersSaved([](void* argument) { (*static_cast<Work*>(argument))(); }, &work);
}

} // namespace

ActionThreadManager::ActionThreadManager(ActionThreadHost& host, KKgc::GC* gc, uint32_t replyLimitMillis)
    : m_host(host)
    , m_gc(gc)
    , m_replyLimitMillis(replyLimitMillis)
    , m_threaded(false)
    , m_thread(platform::ThreadType::ActionRunner)
{
}

ActionThreadManager::~ActionThreadManager()
{
    if (m_thread.isRunning()) {
        post(kQuit, 0, 0);
        bool ended = false;
        auto wait = [this, &ended] { ended = m_done.waitFor(m_replyLimitMillis); };
        blockingCall(m_gc, wait);
        if (!ended)
            std::fprintf(stderr, "action thread: no answer to quit in %u ms\n", m_replyLimitMillis);
        (void)m_thread.stop(platform::TSafeThread::kDestructorStopMillis);
    }
}

bool ActionThreadManager::start()
{
    if (m_thread.isRunning())
        return true;
    const bool started = m_thread.start([this](platform::TSafeThread&) { body(); }, "action thread", kStackBytes);
    setThreaded(started);
    return started;
}

void ActionThreadManager::post(int32_t code, int32_t value, int32_t extra)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_back(Request { code, value, extra });
    }
    m_posted.signal();
}

bool ActionThreadManager::take(Request& out)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_queue.empty())
        return false;
    out = m_queue.front();
    m_queue.pop_front();
    return true;
}

size_t ActionThreadManager::queued() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}

void ActionThreadManager::takeWaiting(Request& out)
{
    while (!take(out))
        (void)m_posted.waitFor(kPollMillis);
}

void ActionThreadManager::putBackFirst(const Request& request)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_front(request);
    }
    m_posted.signal();
}

bool ActionThreadManager::isActionThread() const
{
    return isThreaded() && m_threadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void ActionThreadManager::body()
{
    m_threadId.store(std::this_thread::get_id(), std::memory_order_release);
    for (;;) {
        Request request;
        takeWaiting(request);
        switch (request.code) {
        case kRun:
            run(request.value);
            break;
        case kResult:
            m_reply.signal();
            break;
        case kQuit:
            m_threadId.store(std::thread::id(), std::memory_order_release);
            m_done.signal();
            return;
        default:
            break;
        }
    }
}

void ActionThreadManager::run(int flag)
{
    m_running.store(true, std::memory_order_release);
    // The reply goes out however the run ends.
    struct Reply {
        ActionThreadManager& manager;
        ~Reply()
        {
            manager.m_running.store(false, std::memory_order_release);
            manager.m_reply.signal();
        }
    } reply { *this };
    if (m_host.mustShutdown()) {
        m_host.shutdown();
        return;
    }
    m_host.runQueuedWork(flag);
    // Runs asked for while this one waited for the main thread, which is
    // still waiting for this reply.
    while (!m_deferredRuns.empty()) {
        const int next = m_deferredRuns.front();
        m_deferredRuns.pop_front();
        m_host.runQueuedWork(next);
    }
}

bool ActionThreadManager::waitReply()
{
    bool replied = false;
    auto wait = [this, &replied] { replied = m_reply.waitFor(m_replyLimitMillis); };
    blockingCall(m_gc, wait);
    if (!replied)
        m_replyTimeouts.fetch_add(1, std::memory_order_relaxed);
    return replied;
}

bool ActionThreadManager::postAndWait(int32_t code, int32_t value, int32_t extra)
{
    // A reply that came after an earlier wait ran out must not answer this one.
    m_reply.reset();
    post(code, value, extra);
    return waitReply();
}

bool ActionThreadManager::requestRun(int flag)
{
    if (!isThreaded() || isActionThread()) {
        run(flag);
        m_reply.reset();
        return true;
    }
    return postAndWait(kRun, flag, 0);
}

bool ActionThreadManager::sendResult(int value, int token)
{
    if (!isThreaded()) {
        m_host.setInScript(false);
        return true;
    }
    return postAndWait(kResult, value, token);
}

bool ActionThreadManager::resume()
{
    return sendResult(1, kHaltToken);
}

int ActionThreadManager::waitForResult(int token)
{
    m_host.setInScript(true);
    if (!isActionThread()) {
        // On the calling thread: serve the debugger while the player is in script.
        while (m_host.inScript() && m_host.pumpDebugger()) {
        }
        if (token == kHaltToken)
            m_host.sendHaltNotices();
        return 1;
    }
    int result = 0;
    auto wait = [this, token, &result] {
        for (;;) {
            m_reply.signal();
            Request request;
            takeWaiting(request);
            if (request.code == kQuit) {
                // The thread body ends on it; runs kept back are dropped.
                m_deferredRuns.clear();
                putBackFirst(request);
                result = 0;
                return;
            }
            if (request.code == kResult && request.extra == token) {
                if (token == kHaltToken)
                    m_host.sendHaltNotices();
                result = request.value != 0 ? 1 : 0;
                return;
            }
            // A result for another token answers nothing here; a run waits
            // until the run in progress ends.
            if (request.code == kRun)
                m_deferredRuns.push_back(request.value);
        }
    };
    blockingCall(m_gc, wait);
    return result;
}

} // namespace coreplayer
