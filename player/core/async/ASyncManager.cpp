/*
 * Tracks work by id: registerObject enters an object in the table, postMessage stamps that id on a
 * result, and the find methods turn an id back into an object or null. Cancelling only sets a flag
 * on the object; its entry goes later, through remove, sweep or the destructor. cancelObjectsOf
 * and shutdownPlayer end one player's work, the latter finishing with a purge. The lock is
 * recursive because hooks called under it may come back into the table.
 */
#include "player/core/async/ASyncManager.h"

#include "player/core/async/ASyncStream.h"
#include "player/core/async/NetworkASyncMessageImpl.h"

#include <thread>

namespace coreplayer {

void ASyncObject::cancelAndRelease()
{
    // Set before the hook, so that code reached from onCancel already finds the object cancelled.
    m_cancelled.store(true, std::memory_order_release);
    onCancel();
}

void ASyncObject::postMessage(NetworkASyncMessageImpl* message, ASyncOwner* player)
{
    // Announced before the cancellation is read (both in one total order):
    // either this post sees the cancellation, or cancelObjectsOf sees the
    // post and waits for it.
    m_posting.fetch_add(1);
    ASyncOwner* to = player ? player : owner();
    if (m_cancelled.load() || !to) {
        m_posting.fetch_sub(1);
        delete message;
        return;
    }
    // Stamped before the hand-over: once queued, the main thread may take the message up while
    // this thread is still here.
    message->m_targetId = m_id;
    to->postAsyncMessage(message);
    // Lowered only after the owner's call has returned, because cancelObjectsOf reads zero as "no
    // post is using the player".
    m_posting.fetch_sub(1);
}

ASyncManager::~ASyncManager()
{
    // Every object forgets the manager before an adopted one is deleted,
    // so that no destructor reaches back into the table.
    const auto objects = std::move(m_objects);
    // A moved-from map is valid but not certain to be empty.
    m_objects.clear();
    for (const auto& [id, object] : objects)
        object->m_manager = nullptr;
    for (const auto& [id, object] : objects) {
        if (object->m_adopted)
            delete object;
    }
}

int32_t ASyncManager::registerObject(ASyncObject* object)
{
    std::lock_guard hold(m_lock);
    int32_t id = m_nextId++;
    if (m_nextId <= 0)
        m_nextId = 1;
    object->m_id = id;
    object->m_cancelled = false;
    object->m_manager = this;
    m_objects[id] = object;
    return id;
}

int32_t ASyncManager::add(ASyncObject* object)
{
    object->m_adopted = false;
    return registerObject(object);
}

int32_t ASyncManager::adopt(std::unique_ptr<ASyncObject> object)
{
    // After release below, this flag is the only record that the manager has to delete the object.
    object->m_adopted = true;
    return registerObject(object.release());
}

void ASyncManager::remove(ASyncObject* object)
{
    std::lock_guard hold(m_lock);
    auto it = m_objects.find(object->m_id);
    // The entry must hold this very object: one that was never registered still has id 0, which is
    // not given out.
    if (it != m_objects.end() && it->second == object) {
        m_objects.erase(it);
        object->m_manager = nullptr;
    }
}

void ASyncObject::leaveManager()
{
    // Null before registration, after remove and once the manager is gone, so a repeated call does
    // nothing.
    if (ASyncManager* manager = m_manager)
        manager->remove(this);
}

// Takes no lock itself; the caller must hold m_lock.
ASyncObject* ASyncManager::lookup(int32_t id) const
{
    auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : it->second;
}

// Copies the matches out so that the callers can run hooks after the walk, when a change to the
// table no longer disturbs an iteration.
template<typename Pick>
std::vector<ASyncObject*> ASyncManager::collect(Pick&& pick) const
{
    std::lock_guard hold(m_lock);
    std::vector<ASyncObject*> picked;
    for (auto& [id, object] : m_objects) {
        if (pick(*object))
            picked.push_back(object);
    }
    return picked;
}

// Sets only the flag: onCancel does not run here, and a later cancelAll passes the object over as
// already cancelled.
void ASyncManager::cancel(int32_t id)
{
    std::lock_guard hold(m_lock);
    if (ASyncObject* object = lookup(id))
        object->m_cancelled = true;
}

void ASyncManager::cancelObjectsOf(const ASyncOwner* player)
{
    std::vector<ASyncObject*> cancelled;
    std::vector<int32_t> ended;
    {
        std::lock_guard hold(m_lock);
        for (auto& [id, object] : m_objects) {
            if (object->owner() == player) {
                // The exchange tells objects cancelled just now from those cancelled earlier. Only
                // the first kind hears onPlayerEnd, but both are waited for, since a post may have
                // begun before either cancellation.
                if (!object->m_cancelled.exchange(true))
                    ended.push_back(id);
                cancelled.push_back(object);
            }
        }
    }
    // A worker thread may be inside a post to the player that read the
    // object before the cancellation: the player must outlive that post.
    // (The post takes this manager's lock, so the wait is outside it; only
    // the main thread deletes objects, so the list stays valid.)
    for (ASyncObject* object : cancelled) {
        while (object->m_posting.load() != 0)
            std::this_thread::yield();
    }
    // Looked up again: an earlier object's hook may have let go of a later one.
    for (int32_t id : ended) {
        std::unique_lock hold(m_lock);
        ASyncObject* object = lookup(id);
        // Released before the hook, so that this function does not keep other threads out of the
        // manager while onPlayerEnd runs.
        hold.unlock();
        if (object)
            object->onPlayerEnd();
    }
}

void ASyncManager::cancelOne(ASyncObject* object)
{
    if (!object->cancelled())
        object->cancelAndRelease();
}

void ASyncManager::cancelAll()
{
    std::lock_guard hold(m_lock);
    for (auto& [id, object] : m_objects)
        cancelOne(object);
}

ASyncObject* ASyncManager::findActive(int32_t id) const
{
    std::lock_guard hold(m_lock);
    ASyncObject* object = lookup(id);
    return object && !object->cancelled() ? object : nullptr;
}

ASyncObject* ASyncManager::findCancelled(int32_t id) const
{
    std::lock_guard hold(m_lock);
    ASyncObject* object = lookup(id);
    return object && object->cancelled() ? object : nullptr;
}

ASyncObject* ASyncManager::findRegistered(int32_t id) const
{
    std::lock_guard hold(m_lock);
    return lookup(id);
}

ASyncStreamCallback* ASyncManager::findStream(ASyncManager* manager, int32_t id, bool alsoCancelled)
{
    if (!manager)
        return nullptr;
    ASyncObject* object = alsoCancelled ? manager->findCancelled(id) : manager->findActive(id);
    return object ? object->streamCallback() : nullptr;
}

bool ASyncManager::hasObjectsOf(const ASyncOwner* player) const
{
    std::lock_guard hold(m_lock);
    for (auto& [id, object] : m_objects) {
        if (object->owner() == player && !object->cancelled())
            return true;
    }
    return false;
}

bool ASyncManager::keepsMessageThroughPrune(int32_t id, const ASyncOwner* player) const
{
    std::lock_guard hold(m_lock);
    const ASyncObject* object = lookup(id);
    return object && !object->cancelled() && !object->m_finished && object->owner() != player;
}

void ASyncManager::purge(const ASyncOwner* player) { sweep(player, true); }

void ASyncManager::deleteFinished(const ASyncOwner* player) { sweep(player, false); }

void ASyncManager::sweep(const ASyncOwner* player, bool reportClosing)
{
    std::lock_guard hold(m_lock);
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        ASyncObject* object = it->second;
        ASyncOwner* owner = object->owner();
        // An object without an owner matches any player's sweep. shutdownPlayer clears owners, so
        // an object still busy when its wait ran out can be deleted by a later sweep for someone
        // else.
        if (object->m_adopted && object->isDeletable() && (!player || !owner || owner == player)) {
            // Erased before the delete: a destructor that calls leaveManager then finds no entry,
            // and the iterator has already moved on.
            it = m_objects.erase(it);
            delete object;
            continue;
        }
        // Goes by the owner's own state and not by 'player', so purging one player also reports to
        // the loads of another that is ending.
        if (reportClosing && owner && owner->asyncOwnerEnding()) {
            if (ASyncStreamCallback* callback = object->streamCallback())
                callback->onError();
        }
        ++it;
    }
}

void ASyncManager::sleepMilliseconds(int32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The first pass notes the ids and aborts busy objects. If none was busy, a second pass ends them
// all without waiting; otherwise rounds look each id up again, because an object may leave the
// table between them.
void ASyncManager::shutdownPlayer(ASyncOwner& player, const std::function<void(int32_t ms)>& sleep)
{
    { std::lock_guard hold(m_lock); }
    std::vector<int32_t> ids;
    bool busy = false;
    {
        Iterator it(*this, &player);
        while (ASyncObject* object = it.next()) {
            ids.push_back(object->id());
            if (!object->idle()) {
                busy = true;
                object->abort();
            }
        }
    }
    player.pruneAsyncMessages();
    // The cancelled check lets repeated rounds visit an object without reporting twice. The error
    // goes out before the cancellation, while the object still counts as active.
    auto endWork = [](ASyncObject& object) {
        if (object.cancelled())
            return;
        if (ASyncStreamCallback* callback = object.streamCallback())
            callback->onError();
        object.cancelAndRelease();
    };
    if (!busy) {
        Iterator it(*this, &player);
        while (ASyncObject* object = it.next())
            endWork(*object);
    } else {
        // The objects stay ours to wait for after their player is cleared
        // (their late messages then go nowhere).
        // The rounds are bounded too, so a clock that does not move (a
        // manual one nobody advances) cannot hold the shutdown for ever.
        const int64_t deadline = player.asyncClockMs() + kShutdownWaitMs;
        // 60000 / 20 allows at most 3000 rounds, whatever the clock says.
        int64_t rounds = kShutdownWaitMs / kShutdownStepMs;
        for (int64_t now = player.asyncClockMs(); now < deadline && rounds-- > 0; now = player.asyncClockMs()) {
            bool stillBusy = false;
            {
                std::lock_guard hold(m_lock);
                for (int32_t id : ids) {
                    ASyncObject* object = lookup(id);
                    if (!object)
                        continue;
                    endWork(*object);
                    // Cleared after endWork, so the error report still finds the player. From then
                    // on a post that names no player of its own is disposed of.
                    object->m_owner.store(nullptr, std::memory_order_release);
                    object->m_player.store(nullptr, std::memory_order_release);
                    if (!object->idle()) {
                        // With 20 ms gone by, the object is told 59980 of 60000. Its idle state is
                        // read again straight after, since the request may have ended the work and
                        // spared a sleep.
                        object->requestShutdown(deadline - now, kShutdownWaitMs);
                        stillBusy = stillBusy || !object->idle();
                    }
                }
            }
            if (!stillBusy)
                break;
            // Outside the block that holds the lock, so that working threads can reach the manager
            // and finish.
            sleep(kShutdownStepMs);
        }
    }
    purge(&player);
}

void ASyncManager::closeStreamsOfTarget(const void* target, bool includeSockets)
{
    std::vector<ASyncObject*> picked = collect([&](ASyncObject& object) {
        ASyncStreamCallback* callback = object.streamCallback();
        if (callback && callback->loadTarget() == target)
            return true;
        return includeSockets && object.getStream() && object.scriptPlayerIs(target);
    });
    // A URL load is told through its callback even if the object is also a stream; only a stream
    // without one is closed directly, and not quietly, so a connected one reports onClose.
    for (ASyncObject* object : picked) {
        if (ASyncStreamCallback* callback = object->streamCallback())
            callback->onError();
        else if (ASyncStream* stream = object->getStream())
            stream->setState(ASyncStream::kClosed, false);
    }
}

void ASyncManager::abortPlayerLoads(const ASyncOwner* player)
{
    std::vector<ASyncObject*> picked = collect([&](ASyncObject& object) {
        ASyncStreamCallback* callback = object.streamCallback();
        return object.owner() == player && callback && !callback->replacesLevelZero();
    });
    for (ASyncObject* object : picked)
        object->streamCallback()->onError();
}

// The check concerns the object registered under 'id', while the message carries the id of
// 'object', which may be another. True means the message was taken over, even if postMessage
// disposed of it.
bool ASyncManager::postIfActive(ASyncObject* object, NetworkASyncMessageImpl* message, ASyncOwner* player, int32_t id)
{
    std::lock_guard hold(m_lock);
    ASyncObject* active = lookup(id);
    if (!active || active->cancelled())
        return false;
    object->postMessage(message, player);
    return true;
}

ASyncManager::Iterator::Iterator(ASyncManager& manager, const ASyncOwner* player)
    : m_manager(manager)
    , m_hold(manager.m_lock)
    , m_player(player)
{
    // Ids and not map iterators are kept, since registering an object during the walk may rehash
    // the table and invalidate those.
    m_ids.reserve(manager.m_objects.size());
    for (auto& [id, object] : manager.m_objects) {
        if (!player || object->owner() == player)
            m_ids.push_back(id);
    }
}

ASyncManager::Iterator::~Iterator() = default;

ASyncObject* ASyncManager::Iterator::next()
{
    while (m_at < m_ids.size()) {
        ASyncObject* object = m_manager.lookup(m_ids[m_at++]);
        // The owner is compared again because it may have been cleared since the ids were
        // collected.
        if (object && (!m_player || object->owner() == m_player))
            return object;
    }
    return nullptr;
}

} // namespace coreplayer
