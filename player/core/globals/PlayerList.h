#pragma once
// The process's list of live players: slots that may hold holes while
// iterators are open. Removing a player empties its slot, so an iteration
// that stands on it (or anywhere) stays valid; the slots are compacted only
// when no iterator is open. Every operation takes the player-list lock, a
// recursive lock, so callbacks of an iteration may add and remove players.

#include "player/core/globals/ListedPlayer.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class PlayerList {
public:
    PlayerList() = default;
    PlayerList(const PlayerList&) = delete;
    PlayerList& operator=(const PlayerList&) = delete;

    // False when the slot array cannot grow.
    bool add(ListedPlayer* player);
    void remove(ListedPlayer* player);
    bool contains(const ListedPlayer* player);

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    bool hasHoles() const { return m_hasHoles; }
    uint32_t startIndex() const { return m_startIndex; }
    int32_t openIterators() const { return m_openIterators; }

    // Visits occupied slots from the start index to the end of the used
    // range, then from 0 back to where it started.
    class Iterator {
    public:
        explicit Iterator(PlayerList& list);
        ~Iterator();
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;
        // The next live player, or null at the end.
        ListedPlayer* next();

    private:
        PlayerList& m_list;
        uint32_t m_index;
        uint32_t m_start;
        bool m_wrapped = false;
        bool m_finished = false;
    };

    // The process's list (null outside initialised globals) and its lock.
    static PlayerList* instance();
    static void setInstance(PlayerList* list);
    static void lock();
    static void unlock();

private:
    uint32_t usedRange() const { return m_hasHoles ? m_capacity : m_count; }
    void compactIfIdle();
    void compact();

    std::unique_ptr<ListedPlayer*[]> m_slots;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    int32_t m_openIterators = 0;
    bool m_hasHoles = false;
    uint32_t m_startIndex = 0;
};

} // namespace coreplayer
