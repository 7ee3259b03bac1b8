/*
 * Moves blocking work off the main thread and brings its results back. queueBackgroundWork asks
 * the player for a manager, whose worker takes items in order, runs them unlocked and posts each
 * back as a message that completes it on the main thread. After an idle wait the worker posts a
 * check, and the main thread decides under the lock whether to retire the manager. The slot owns
 * the managers and keeps a departing one alive until its worker has ended, so abort must come
 * before stopWorker, and stopWorker before deletion.
 */
#include "player/core/player/BackgroundWorkManager.h"

#include "base/Clock.h"
#include "platform/files/CTFileManager.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/threads/TSafeThread.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/CorePlayer.h"

#include <cerrno>
#include <ctime>

namespace coreplayer {

namespace {

// Holds the mutex for a scope, so early returns release it too.
class Hold {
public:
    explicit Hold(pthread_mutex_t& mutex) : m_mutex(mutex) { pthread_mutex_lock(&m_mutex); }
    ~Hold() { pthread_mutex_unlock(&m_mutex); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    pthread_mutex_t& m_mutex;
};

// Runs the item's completion on the main thread; deleting the message
// destroys the item, also when the message is dropped for a cancelled
// manager.
class CompletionMessage final : public NetworkASyncMessageImpl {
public:
    CompletionMessage(int32_t targetId, std::unique_ptr<BackgroundWorkItem> item)
        : NetworkASyncMessageImpl(targetId)
        , m_item(std::move(item))
    {
    }
    // The cast relies on the message being posted with the id of a BackgroundWorkManager, as
    // postCompletion does.
    void run(ASyncObject* target) override { static_cast<BackgroundWorkManager*>(target)->deliverCompletion(*m_item); }

private:
    std::unique_ptr<BackgroundWorkItem> m_item;
};

class IdleCheckMessage final : public NetworkASyncMessageImpl {
public:
    using NetworkASyncMessageImpl::NetworkASyncMessageImpl;
    void run(ASyncObject* target) override { static_cast<BackgroundWorkManager*>(target)->idleCheck(); }
};

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

} // namespace

void initMonotonicCondition(pthread_cond_t& condition)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // The clock must match the one waitConditionRelative reads for its deadline; otherwise the
    // absolute times would not be comparable.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

int waitConditionRelative(pthread_cond_t& condition, pthread_mutex_t& mutex, uint32_t ms)
{
    if (ms == kNoLimit) {
        pthread_cond_wait(&condition, &mutex);
        return 1;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec deadline = platform::deadlineAfter(now, ms);
    // Any result but a timeout gives 1, spurious wakeups included, so callers have to check their
    // own condition again.
    return pthread_cond_timedwait(&condition, &mutex, &deadline) == ETIMEDOUT ? 0 : 1;
}

BackgroundWorkContext::BackgroundWorkContext(BackgroundWorkManager& manager)
    : m_manager(manager)
{
}

BackgroundWorkContext::~BackgroundWorkContext() = default;

platform::CTFileManager& BackgroundWorkContext::fileManager()
{
    if (!m_fileManager)
        m_fileManager = std::make_unique<platform::CTFileManager>(m_manager.owner().globals().options().sandboxRoot);
    return *m_fileManager;
}

BackgroundWorkManager::BackgroundWorkManager(CorePlayer& player)
    : ASyncObject(&player)
    , m_owner(player)
    , m_clock(player.clock().source())
    , m_onCallingThread(player.globals().options().backgroundWorkOnCallingThread)
{
    pthread_mutex_init(&m_lock, nullptr);
    initMonotonicCondition(m_wakeCondition);
    // The worker holds no heap frame: its items do file and process work
    // outside the collector, and its end must be seen whatever the heap does.
    if (!m_onCallingThread)
        m_worker = std::make_unique<platform::TSafeThread>(platform::ThreadType::Background,
            platform::TSafeThread::HeapGuard::None, m_clock);
    m_owner.globals().asyncManager().add(this);
}

BackgroundWorkManager::~BackgroundWorkManager()
{
    std::deque<std::unique_ptr<BackgroundWorkItem>> queued;
    {
        Hold hold(m_lock);
        queued.swap(m_queue);
        // Set under the lock together with emptying the queue, so the worker finds nothing more to
        // take and leaves its loop.
        m_stopping = true;
        ++m_wakeCount;
        pthread_cond_broadcast(&m_wakeCondition);
    }
    // The worker must be gone before the condition and the mutex it uses are destroyed. The
    // swapped-out items are destroyed with the lock released.
    m_worker.reset();
    queued.clear();
    pthread_cond_destroy(&m_wakeCondition);
    pthread_mutex_destroy(&m_lock);
    leaveManager();
}

void BackgroundWorkManager::start()
{
    // m_workerEnded keeps its initial true here, so in this mode isFinished depends on
    // cancellation alone.
    if (m_onCallingThread)
        return;
    // Cleared before the thread starts; clearing it afterwards could overwrite the true set by a
    // worker that ended quickly.
    m_workerEnded.store(false);
    bool started = m_worker->start([this](platform::TSafeThread&) {
        workerLoop();
        m_workerEnded.store(true);
    });
    if (!started)
        m_workerEnded.store(true);
}

void BackgroundWorkManager::enqueue(std::unique_ptr<BackgroundWorkItem> item)
{
    if (m_onCallingThread) {
        {
            Hold hold(m_lock);
            if (m_stopping) {
                // cancel() is called with the non-recursive lock held here and in abort, so an
                // implementation must not call back into a locking method of this manager.
                item->cancel();
                return;
            }
            // Published so that an abort during the run can reach the item.
            m_currentItem = item.get();
        }
        BackgroundWorkContext context(*this);
        item->run(context);
        {
            Hold hold(m_lock);
            m_currentItem = nullptr;
            // Counted before posting, because the main thread may deliver the message and
            // decrement at once.
            ++m_pendingCompletions;
        }
        postCompletion(std::move(item));
        return;
    }
    Hold hold(m_lock);
    if (m_stopping) {
        item->cancel();
        return;
    }
    m_queue.push_back(std::move(item));
    // Only the step from empty to one item needs a wake: with more queued, the worker looks at the
    // queue again before it waits.
    if (m_queue.size() == 1) {
        ++m_wakeCount;
        pthread_cond_broadcast(&m_wakeCondition);
    }
}

bool BackgroundWorkManager::isQueueEmpty() const
{
    Hold hold(m_lock);
    return m_queue.empty();
}

bool BackgroundWorkManager::isIdle() const
{
    Hold hold(m_lock);
    return m_idle;
}

void BackgroundWorkManager::wake()
{
    Hold hold(m_lock);
    ++m_wakeCount;
    pthread_cond_broadcast(&m_wakeCondition);
}

void BackgroundWorkManager::abort()
{
    // Detaching moves ownership to the departed list, so this object outlives the call. The flag
    // makes a repeated abort, as in close(), skip this step.
    if (!m_detached) {
        m_detached = true;
        m_owner.backgroundWork().detach(this);
    }
    std::deque<std::unique_ptr<BackgroundWorkItem>> cancelled;
    {
        Hold hold(m_lock);
        if (m_currentItem)
            m_currentItem->cancel();
        cancelled.swap(m_queue);
        for (auto& item : cancelled)
            item->cancel();
        m_stopping = true;
        ++m_wakeCount;
        pthread_cond_broadcast(&m_wakeCondition);
    }
    // Destroyed outside the lock: an item's destructor may queue more work.
    cancelled.clear();
}

void BackgroundWorkManager::retire()
{
    ASyncManager& objects = m_owner.globals().asyncManager();
    // Only the first retire cancels the object and calls onCancel; a later one goes straight to
    // abort.
    if (!objects.findCancelled(id())) {
        objects.cancel(id());
        onCancel();
    }
    abort();
}

void BackgroundWorkManager::stopWorker()
{
    if (!m_worker)
        return;
    while (m_worker->isRunning()) {
        if (m_worker->stop(kStopRoundMs))
            break;
    }
}

bool BackgroundWorkManager::isFinished() const
{
    // Both are needed: an ended worker alone does not make the manager ready for deletion by reap.
    return m_workerEnded.load() && m_owner.globals().asyncManager().findCancelled(id()) != nullptr;
}

bool BackgroundWorkManager::idleWait()
{
    // Called with m_lock held, so no wake can slip in between reading the count and waiting. A
    // changed count marks a real wake; an unchanged one is a spurious return or the end of a
    // slice, and the loop goes on.
    uint64_t wakeCount = m_wakeCount;
    uint64_t start = m_clock.nowMillis();
    bool systemClock = &m_clock == &base::Clock::system();
    for (;;) {
        uint64_t elapsed = m_clock.nowMillis() - start;
        if (elapsed >= m_idleWaitMs)
            return true;
        // After 4000 of 10000 ms on the system clock the slice is 6000 ms. Another clock may run
        // at a different pace, so it is read again every 10 ms.
        uint32_t slice = systemClock ? uint32_t(m_idleWaitMs - elapsed) : kClockPollMs;
        waitConditionRelative(m_wakeCondition, m_lock, slice);
        if (m_wakeCount != wakeCount)
            return false;
    }
}

void BackgroundWorkManager::workerLoop()
{
    // One context serves the whole loop, so items on this worker share its file manager; on the
    // calling thread each item gets a fresh one.
    BackgroundWorkContext context(*this);
    pthread_mutex_lock(&m_lock);
    for (;;) {
        while (m_queue.empty()) {
            // Tested only with an empty queue, which is enough because abort and the destructor
            // empty the queue under the same lock that sets the flag.
            if (m_stopping) {
                m_idle = false;
                pthread_mutex_unlock(&m_lock);
                onWorkerExit();
                return;
            }
            beforeIdleWait();
            m_idle = idleWait();
            if (!m_idle || !m_queue.empty())
                continue;
            // With completions still outstanding, another full idle wait begins instead of asking
            // for retirement.
            if (m_stopping || m_pendingCompletions > 0)
                continue;
            // The loop then waits again with m_idle still true, which is what idleCheck looks for
            // on the main thread.
            m_owner.postAsyncMessage(new IdleCheckMessage(id()));
        }
        // Cleared before the item is taken, so an idle check already on its way sees a busy
        // manager although the queue is empty again.
        m_idle = false;
        std::unique_ptr<BackgroundWorkItem> item = std::move(m_queue.front());
        m_queue.pop_front();
        m_currentItem = item.get();
        pthread_mutex_unlock(&m_lock);

        // Run unlocked, so other threads can queue items or abort meanwhile.
        item->run(context);

        pthread_mutex_lock(&m_lock);
        // Must be cleared before postCompletion gives the item away: the main thread may destroy
        // it at once, and abort would then cancel through a dangling pointer.
        m_currentItem = nullptr;
        ++m_pendingCompletions;
        pthread_mutex_unlock(&m_lock);
        postCompletion(std::move(item));
        pthread_mutex_lock(&m_lock);
    }
}

void BackgroundWorkManager::postCompletion(std::unique_ptr<BackgroundWorkItem> item)
{
    // The message carries the id rather than a pointer, and owns the item from here on.
    m_owner.postAsyncMessage(new CompletionMessage(id(), std::move(item)));
}

void BackgroundWorkManager::deliverCompletion(BackgroundWorkItem& item)
{
    {
        Hold hold(m_lock);
        --m_pendingCompletions;
    }
    // Called after the lock is released, since a completion may queue more work on this manager.
    item.complete(m_owner);
}

void BackgroundWorkManager::idleCheck()
{
    bool retiring;
    {
        Hold hold(m_lock);
        // Checked afresh because an item may have arrived after the worker posted the message.
        // retire() runs outside this scope, as abort takes the lock itself.
        retiring = m_idle && m_queue.empty() && !m_stopping;
    }
    if (retiring)
        retire();
}

BackgroundWorkSlot::~BackgroundWorkSlot()
{
    close();
}

void BackgroundWorkSlot::reap()
{
    for (size_t at = 0; at < m_departed.size();) {
        if (m_departed[at]->isFinished()) {
            m_departed[at]->stopWorker();
            // The next manager slides into this position, so the index stays put.
            m_departed.erase(m_departed.begin() + ptrdiff_t(at));
        } else {
            ++at;
        }
    }
}

BackgroundWorkManager* BackgroundWorkSlot::get()
{
    reap();
    if (m_closed)
        return nullptr;
    if (!m_current) {
        m_current = std::make_unique<BackgroundWorkManager>(m_player);
        m_current->start();
    }
    return m_current.get();
}

BackgroundWorkManager* BackgroundWorkSlot::keepDedicated(std::unique_ptr<BackgroundWorkManager> manager)
{
    reap();
    if (m_closed) {
        // This manager is in neither list, so its detach finds nothing, and it is destroyed on
        // return, after its worker has stopped.
        manager->abort();
        manager->stopWorker();
        return nullptr;
    }
    m_dedicated.push_back(std::move(manager));
    return m_dedicated.back().get();
}

void BackgroundWorkSlot::detach(BackgroundWorkManager* manager)
{
    if (m_current.get() == manager) {
        m_departed.push_back(std::move(m_current));
        return;
    }
    for (auto at = m_dedicated.begin(); at != m_dedicated.end(); ++at) {
        if (at->get() == manager) {
            m_departed.push_back(std::move(*at));
            m_dedicated.erase(at);
            return;
        }
    }
}

void BackgroundWorkSlot::close()
{
    // Set first, so work queued by an item's destructor during the closing gets a null manager
    // instead of starting a new one.
    m_closed = true;
    if (m_current)
        m_current->abort();
    // Each abort moves its manager to the departed ones.
    while (!m_dedicated.empty())
        m_dedicated.back()->abort();
    for (auto& manager : m_departed) {
        // Aborting again is harmless for those already detached, and it does not change the list
        // being walked.
        manager->abort();
        manager->stopWorker();
    }
    m_departed.clear();
}

void queueBackgroundWork(std::unique_ptr<BackgroundWorkItem> item, CorePlayer& player)
{
    // With no manager the item is destroyed on return, without run, cancel or complete being
    // called.
    if (BackgroundWorkManager* manager = player.getBackgroundWorkManager())
        manager->enqueue(std::move(item));
}

} // namespace coreplayer
