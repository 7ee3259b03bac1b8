// The player's queue of asynchronous messages.

#include "player/core/player/CorePlayer.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/entry/PlayerEntryGuard.h"

namespace coreplayer {

int32_t CorePlayer::asyncBudgetInGate() const
{
    return int32_t(m_rootMovie.frameInterval() * 0.33);
}

int32_t CorePlayer::asyncBudgetAfterTick() const
{
    if (!m_startReported)
        return kBeforeStartBudgetMs;
    return int32_t(m_rootMovie.frameInterval() / 0.33);
}

bool CorePlayer::hasQueuedAsyncMessages() const
{
    KKgc::PlatformCriticalSectionLock hold(*m_queueLock);
    return !m_messageQueue->empty();
}

void CorePlayer::postAsyncMessage(NetworkASyncMessageImpl* message)
{
    // The id is read before the message is queued: once it is, the main
    // thread may run and dispose of it at any moment.
    const int32_t targetId = message->targetId();
    bool wasEmpty;
    {
        KKgc::PlatformCriticalSectionLock hold(*m_queueLock);
        wasEmpty = m_messageQueue->append(message);
    }
    if (wasEmpty && m_globals.asyncManager().findActive(targetId))
        requestAsyncServicing();
}

uint32_t CorePlayer::queuedAsyncMessages() const
{
    KKgc::PlatformCriticalSectionLock hold(*m_queueLock);
    return m_messageQueue->size();
}

bool CorePlayer::serviceAsyncMessages(int32_t budgetMs)
{
    if (m_tickNesting > 0)
        return true;
    return runAsyncMessages(budgetMs);
}

bool CorePlayer::runAsyncMessages(int32_t budgetMs)
{
    int64_t start = nowMs();
    int64_t elapsed = 0;
    ASyncManager& manager = m_globals.asyncManager();
    for (bool first = true;; first = false) {
        // The next message, under the queue lock; a run already in progress keeps the queue.
        // The manager's lock is never taken under the queue lock: a thread
        // posting through postIfActive holds them in the other order.
        NetworkASyncMessageImpl* message;
        bool overBudget = false;
        {
            KKgc::PlatformCriticalSectionLock hold(*m_queueLock);
            if (first && m_messageQueue->running)
                return true;
            m_messageQueue->running = true;
            if (m_messageQueue->empty()) {
                m_messageQueue->running = false;
                return true;
            }
            // The budget, checked before every message but the first; what is
            // left waits for the next service.
            overBudget = elapsed > budgetMs;
            message = overBudget ? nullptr : m_messageQueue->takeHead();
            if (overBudget)
                m_messageQueue->running = false;
        }
        if (overBudget) {
            if (manager.hasObjectsOf(this))
                requestAsyncServicing();
            return true;
        }
        // Outside the lock, inside the entry guard, and only while its target is registered.
        std::unique_ptr<NetworkASyncMessageImpl> owned(message);
        if (ASyncObject* target = manager.findActive(message->targetId())) {
            EntryResult result = PlayerEntryGuard::enter(*this, [&] { message->run(target); });
            if (result == EntryResult::ShutDown)
                return false;   // the player is gone
            if (result == EntryResult::Refused && mustShutdown()) {
                KKgc::PlatformCriticalSectionLock hold(*m_queueLock);
                m_messageQueue->running = false;
                return true;
            }
        }
        owned.reset();
        elapsed = nowMs() - start;
    }
}

void CorePlayer::serviceNetworkObjects()
{
    if (m_closing || m_contentAborted)
        return;
    ASyncManager::Iterator objects(m_globals.asyncManager(), this);
    while (ASyncObject* object = objects.next()) {
        if (object->cancelled() || object->finished() || !object->idle())
            continue;
        object->serviceTick();
        if (m_closing || m_contentAborted)
            return;
    }
}

void CorePlayer::pruneAsyncMessages()
{
    ASyncManager& manager = m_globals.asyncManager();
    NetworkASyncMessageImpl* dropped;
    {
        // The manager's lock first, as postIfActive takes them.
        ASyncManager::Hold managerHold(manager);
        KKgc::PlatformCriticalSectionLock hold(*m_queueLock);
        m_messageQueue->running = true;
        dropped = m_messageQueue->removeUnless([&](const NetworkASyncMessageImpl& message) {
            return manager.keepsMessageThroughPrune(message.targetId(), this);
        });
        m_messageQueue->running = false;
    }
    MessageQueue::destroyChain(dropped);
}

} // namespace coreplayer
