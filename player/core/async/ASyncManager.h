#pragma once
// The process-wide registry of asynchronous objects: work that finishes on
// another thread (loads, sockets, file and database workers) is addressed by
// the id its object was registered under. Each object records its player. A
// cancelled object is no longer found. Objects are registered, cancelled and
// destroyed on the main thread; lookups may come from any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace coreplayer {

class CorePlayer;

class ASyncObject {
public:
    explicit ASyncObject(CorePlayer* player) : m_player(player) { }
    virtual ~ASyncObject() = default;
    ASyncObject(const ASyncObject&) = delete;
    ASyncObject& operator=(const ASyncObject&) = delete;

    CorePlayer* player() const { return m_player; }
    int32_t id() const { return m_id; }
    bool finished() const { return m_finished; }
    void setFinished() { m_finished = true; }
    // No platform thread works on the object (a connect thread clears it
    // while it runs). Read and written from any thread.
    bool idle() const { return m_idle.load(std::memory_order_acquire); }
    void setIdle(bool idle) { m_idle.store(idle, std::memory_order_release); }

    // Called once when the manager cancels the object (cancelAll); under its lock.
    virtual void onCancel() { }

private:
    friend class ASyncManager;
    CorePlayer* m_player;
    std::atomic<bool> m_idle { true };
    int32_t m_id = 0;
    bool m_finished = false;
    bool m_cancelled = false;
};

class ASyncManager {
public:
    // Gives the object the next id (from 1) and answers it.
    int32_t add(ASyncObject* object);
    // Forgets the object; its id is never found again.
    void remove(ASyncObject* object);
    // Marks the object cancelled: lookups no longer find it.
    void cancel(int32_t id);
    // Cancels every object of the player.
    void cancelObjectsOf(const CorePlayer* player);

    // Cancels every object that is not cancelled yet, each with onCancel.
    void cancelAll();

    // The registered, uncancelled object with the id, or null.
    ASyncObject* find(int32_t id) const;
    // The registered object with the id when it is cancelled, else null.
    ASyncObject* findCancelled(int32_t id) const;
    // Whether any registered, uncancelled object belongs to the player.
    bool hasObjectsOf(const CorePlayer* player) const;
    // A message for 'id' may stay queued for 'player' through a prune: the
    // object is registered, uncancelled, unfinished and of another player.
    bool keepsMessageThroughPrune(int32_t id, const CorePlayer* player) const;

    // Walks the objects of one player (every object with null), holding the
    // manager's lock for its whole life: other threads wait, the holding
    // thread may use the manager. Objects registered during the walk are
    // not visited; objects removed during it are skipped.
    class Iterator {
    public:
        Iterator(ASyncManager& manager, const CorePlayer* player);
        ~Iterator();
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;

        // The next object, or null at the end.
        ASyncObject* next();

    private:
        ASyncManager& m_manager;
        std::unique_lock<std::recursive_mutex> m_hold;
        const CorePlayer* m_player;
        std::vector<int32_t> m_ids;
        size_t m_at = 0;
    };

private:
    mutable std::recursive_mutex m_lock;
    std::unordered_map<int32_t, ASyncObject*> m_objects;
    int32_t m_nextId = 1;
};

} // namespace coreplayer
