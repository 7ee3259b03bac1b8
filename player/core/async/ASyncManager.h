#pragma once
// The process-wide registry of asynchronous objects: work that finishes on
// another thread (loads, sockets, file and database workers) is addressed by
// the id its object was registered under, and its results come back as
// messages that run on the main thread only while the object is registered
// and not cancelled. Each object records its owner (its player).
//
// An object is registered either by its owner (add; the owner removes and
// deletes it) or handed to the manager (adopt), which deletes it in purge
// once it is cancelled and no platform thread works on it any more. One
// recursive lock guards the registry: code run under an Iterator may
// register, cancel and look up objects on the same thread.

#include "base/HiddenPointer.h"
#include "player/core/async/ASyncOwner.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace coreplayer {

class ASyncStream;
class CorePlayer;
class NetworkASyncMessageImpl;

// What a URL load tells the manager: the load's failure report, the script
// object it loads into, and whether it replaces level 0.
class ASyncStreamCallback {
public:
    virtual ~ASyncStreamCallback() = default;
    // The load failed (or was stopped): reported once to whoever waits for it.
    virtual void onError() = 0;
    // The object the load delivers to (null: none).
    virtual const void* loadTarget() const = 0;
    virtual bool replacesLevelZero() const = 0;
};

class ASyncManager;

class ASyncObject {
public:
    explicit ASyncObject(ASyncOwner* owner)
        : m_owner(owner), m_player(owner ? owner->asyncPlayer() : nullptr), m_hasPlayer(owner != nullptr) { }
    virtual ~ASyncObject() = default;
    ASyncObject(const ASyncObject&) = delete;
    ASyncObject& operator=(const ASyncObject&) = delete;

    ASyncOwner* owner() const { return m_owner.load(std::memory_order_acquire); }
    // The owner as its player; cleared with the owner.
    CorePlayer* player() const { return m_player.load(std::memory_order_acquire); }
    bool hasPlayer() const { return m_hasPlayer; }
    int32_t id() const { return m_id; }
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    bool finished() const { return m_finished; }
    void setFinished() { m_finished = true; }
    // No platform thread works on the object (a connect thread clears it
    // while it runs). Read and written from any thread.
    bool idle() const { return m_idle.load(std::memory_order_acquire); }
    void setIdle(bool idle) { m_idle.store(idle, std::memory_order_release); }
    // The movie that owns a socket-like object, kept for identity only.
    void setScriptPlayer(const void* movie) { m_scriptPlayer = base::HiddenPointer(movie); }
    bool scriptPlayerIs(const void* movie) const { return !m_scriptPlayer.isNull() && m_scriptPlayer.holds(movie); }

    // Cancelled, then onCancel: no message runs for the object any more.
    void cancelAndRelease();
    // Leaves the manager it was added to, when that manager is still there
    // (a manager that goes first forgets its objects): for destructors,
    // which may run in the collector's last collection after the manager.
    void leaveManager();
    // Queues 'message' for this object on 'player' (the object's own when
    // null). A cancelled object, or one without a player, disposes of the
    // message at once. Any thread.
    void postMessage(NetworkASyncMessageImpl* message, ASyncOwner* player = nullptr);

    // The manager may delete an adopted object that answers true.
    virtual bool isDeletable() const { return idle() && cancelled(); }
    // Called once when the object is cancelled.
    virtual void onCancel() { }
    // The player's end (its reset or its teardown) cancelled the object:
    // platform work waiting for more should stop now. Main thread; no
    // script may run and no event may be dispatched from here.
    virtual void onPlayerEnd() { }
    // The URL load this object carries, or null.
    virtual ASyncStreamCallback* streamCallback() { return nullptr; }
    // The object as an asynchronous stream, or null.
    virtual ASyncStream* getStream() { return nullptr; }
    // Stops the platform work at once (a socket closes its socket).
    virtual void abort() { }
    // The per-tick service of network work (a connection reads what has
    // arrived); the player's network timer and play step call it for each
    // of its objects that is neither cancelled, finished nor busy.
    virtual void serviceTick() { }
    // Asks the platform work to end within 'remainingMs' of 'totalMs'.
    virtual void requestShutdown(int64_t remainingMs, int64_t totalMs) { (void)remainingMs, (void)totalMs; }

private:
    friend class ASyncManager;
    std::atomic<ASyncOwner*> m_owner;
    std::atomic<CorePlayer*> m_player;
    bool m_hasPlayer;
    std::atomic<bool> m_idle { true };
    std::atomic<bool> m_cancelled { false };
    // Posts under way on other threads; the player's end waits for them to
    // finish before it goes on to free the player they post to.
    std::atomic<int32_t> m_posting { 0 };
    int32_t m_id = 0;
    bool m_finished = false;
    bool m_adopted = false;
    // The manager that holds it; null before it is added and after it left.
    ASyncManager* m_manager = nullptr;
    base::HiddenPointer m_scriptPlayer;
};

class ASyncManager {
public:
    // The pause between the rounds of shutdownPlayer, in ms.
    static constexpr int32_t kShutdownStepMs = 20;
    // How long shutdownPlayer waits for busy objects, in ms.
    static constexpr int64_t kShutdownWaitMs = 60000;

    ASyncManager() = default;
    // Deletes the adopted objects still registered.
    ~ASyncManager();
    ASyncManager(const ASyncManager&) = delete;
    ASyncManager& operator=(const ASyncManager&) = delete;

    // Gives the object the next id (from 1) and answers it; the caller
    // keeps the object and removes it before deleting it.
    int32_t add(ASyncObject* object);
    // Registers the object as add does; the manager deletes it in purge.
    int32_t adopt(std::unique_ptr<ASyncObject> object);
    // Forgets an object registered with add; its id is never found again.
    void remove(ASyncObject* object);
    // Marks the object cancelled: lookups no longer find it.
    void cancel(int32_t id);
    // Cancels every object of the player; each one not cancelled before
    // hears onPlayerEnd.
    void cancelObjectsOf(const ASyncOwner* player);
    // Cancels every object that is not cancelled yet, each with onCancel.
    void cancelAll();

    // The registered, uncancelled object with the id, or null.
    ASyncObject* findActive(int32_t id) const;
    // The registered object with the id when it is cancelled, else null.
    ASyncObject* findCancelled(int32_t id) const;
    // The registered object with the id, cancelled or not, else null: what
    // an answer that may outlast its object's transfer looks for.
    ASyncObject* findRegistered(int32_t id) const;
    // The URL load of the object with the id (also a cancelled one with
    // 'alsoCancelled'), or null; a null manager finds nothing.
    static ASyncStreamCallback* findStream(ASyncManager* manager, int32_t id, bool alsoCancelled);
    // Whether any registered, uncancelled object belongs to the player.
    bool hasObjectsOf(const ASyncOwner* player) const;
    // A message for 'id' may stay queued for 'player' through a prune: the
    // object is registered, uncancelled, unfinished and of another player.
    bool keepsMessageThroughPrune(int32_t id, const ASyncOwner* player) const;

    // Deletes the deletable adopted objects of the player (of every player
    // when null; objects without a player always), and reports an error to
    // the URL loads of closing players.
    void purge(const ASyncOwner* player);
    // The deleting half of purge alone, with no error reports: what a
    // player's per-tick services call to let go of what has ended.
    void deleteFinished(const ASyncOwner* player);
    // Ends the work of a closing player's objects: aborts the busy ones,
    // drops the player's messages, reports an error to its URL loads and
    // cancels every object. When some object was busy, waits for them (at
    // most 60 s of the player's clock, in steps of 20 ms through 'sleep'),
    // asking each busy one every step to shut down in the time left. Then
    // purges the player.
    void shutdownPlayer(ASyncOwner& player, const std::function<void(int32_t ms)>& sleep = sleepMilliseconds);
    // URL loads into 'target' are told of an error; with 'includeSockets'
    // the socket streams of the movie 'target' are closed.
    void closeStreamsOfTarget(const void* target, bool includeSockets);
    // The player's URL loads that do not replace level 0 are told of an error.
    void abortPlayerLoads(const ASyncOwner* player);
    // Posts the message through 'object' when an active object with 'id' is
    // registered (under the lock, so it cannot go meanwhile); false leaves
    // the message to the caller.
    bool postIfActive(ASyncObject* object, NetworkASyncMessageImpl* message, ASyncOwner* player, int32_t id);

    static void sleepMilliseconds(int32_t ms);

    // Holds the manager's lock for its life. A thread that needs both the
    // manager's lock and a player's queue lock takes the manager's first,
    // as postIfActive does.
    class Hold {
    public:
        explicit Hold(ASyncManager& manager) : m_hold(manager.m_lock) { }

    private:
        std::lock_guard<std::recursive_mutex> m_hold;
    };

    // Walks the objects of one player (every object with null), holding the
    // manager's lock for its whole life: other threads wait, the holding
    // thread may use the manager. Objects registered during the walk are
    // not visited; objects removed during it are skipped.
    class Iterator {
    public:
        Iterator(ASyncManager& manager, const ASyncOwner* player);
        ~Iterator();
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;

        // The next object, or null at the end.
        ASyncObject* next();

    private:
        ASyncManager& m_manager;
        std::unique_lock<std::recursive_mutex> m_hold;
        const ASyncOwner* m_player;
        std::vector<int32_t> m_ids;
        size_t m_at = 0;
    };

private:
    int32_t registerObject(ASyncObject* object);
    ASyncObject* lookup(int32_t id) const;
    // The objects the predicate picks, collected under the lock.
    template<typename Pick> std::vector<ASyncObject*> collect(Pick&& pick) const;
    static void cancelOne(ASyncObject* object);
    // Deletes the deletable adopted objects of the player; with
    // 'reportClosing', tells the URL loads of closing players of an error.
    void sweep(const ASyncOwner* player, bool reportClosing);

    mutable std::recursive_mutex m_lock;
    std::unordered_map<int32_t, ASyncObject*> m_objects;
    int32_t m_nextId = 1;
};

} // namespace coreplayer
