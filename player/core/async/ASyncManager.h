#pragma once
// The process-wide registry of asynchronous objects: work that finishes on
// another thread (loads, sockets, file and database workers) is addressed by
// the id its object was registered under. Each object records its player. A
// cancelled object is no longer found. Objects are registered, cancelled and
// destroyed on the main thread; lookups may come from any thread.

#include <cstdint>
#include <mutex>
#include <unordered_map>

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

private:
    friend class ASyncManager;
    CorePlayer* m_player;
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

    // The registered, uncancelled object with the id, or null.
    ASyncObject* find(int32_t id) const;
    // Whether any registered, uncancelled object belongs to the player.
    bool hasObjectsOf(const CorePlayer* player) const;
    // A message for 'id' may stay queued for 'player' through a prune: the
    // object is registered, uncancelled, unfinished and of another player.
    bool keepsMessageThroughPrune(int32_t id, const CorePlayer* player) const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<int32_t, ASyncObject*> m_objects;
    int32_t m_nextId = 1;
};

} // namespace coreplayer
