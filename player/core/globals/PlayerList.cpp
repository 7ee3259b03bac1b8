#include "player/core/globals/PlayerList.h"

#include "gc/heap/GCHeap.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"

#include <atomic>
#include <new>

namespace coreplayer {

namespace {

KKgc::PlatformCriticalSection& listLock()
{
    static KKgc::PlatformCriticalSection s_lock;
    return s_lock;
}

std::atomic<PlayerList*> s_instance { nullptr };

class ListLockHolder {
public:
    ListLockHolder() { PlayerList::lock(); }
    ~ListLockHolder() { PlayerList::unlock(); }
};

} // namespace

PlayerList* PlayerList::instance()
{
    return s_instance.load(std::memory_order_acquire);
}

void PlayerList::setInstance(PlayerList* list)
{
    s_instance.store(list, std::memory_order_release);
}

void PlayerList::lock()
{
    listLock().enter();
}

void PlayerList::unlock()
{
    listLock().leave();
    listLock().unlock();
}

void PlayerList::compactIfIdle()
{
    if (m_hasHoles && m_openIterators == 0)
        compact();
}

void PlayerList::compact()
{
    uint32_t to = 0;
    uint32_t newStart = 0;
    for (uint32_t from = 0; from < m_capacity; ++from) {
        if (!m_slots[from])
            continue;
        if (from == m_startIndex)
            newStart = to;
        m_slots[to] = m_slots[from];
        if (to != from)
            m_slots[from] = nullptr;
        ++to;
    }
    m_startIndex = newStart;
    m_hasHoles = false;
}

bool PlayerList::add(ListedPlayer* player)
{
    ListLockHolder hold;
    compactIfIdle();
    if (m_count == m_capacity) {
        uint64_t capacity = uint64_t(m_count) + 4;
        if (capacity * sizeof(ListedPlayer*) > 0xFFFFFFFFu) {
            if (KKgc::GCHeap* heap = KKgc::GCHeap::instance())
                heap->signalObjectTooLarge();
        }
        std::unique_ptr<ListedPlayer*[]> slots(new (std::nothrow) ListedPlayer*[capacity]());
        if (!slots)
            return false;
        for (uint32_t i = 0; i < m_capacity; ++i)
            slots[i] = m_slots[i];
        m_slots = std::move(slots);
        m_capacity = uint32_t(capacity);
    }
    uint32_t index = m_count;
    if (m_hasHoles) {
        index = 0;
        for (uint32_t i = 1; i < m_capacity; ++i) {
            if (!m_slots[i]) {
                index = i;
                break;
            }
        }
    }
    m_slots[index] = player;
    ++m_count;
    return true;
}

void PlayerList::remove(ListedPlayer* player)
{
    ListLockHolder hold;
    compactIfIdle();
    uint32_t range = usedRange();
    uint32_t index = 0;
    while (index < range && m_slots[index] != player)
        ++index;
    if (index == range)
        return;
    if (index == m_startIndex) {
        uint32_t next = 0;
        for (uint32_t i = index + 1; i < range; ++i) {
            if (m_slots[i]) {
                next = i;
                break;
            }
        }
        m_startIndex = next;
    }
    bool wasLast = index == m_count - 1;
    m_slots[index] = nullptr;
    --m_count;
    if (!wasLast)
        m_hasHoles = true;
}

bool PlayerList::contains(const ListedPlayer* player)
{
    Iterator iterator(*this);
    while (ListedPlayer* each = iterator.next()) {
        if (each == player)
            return true;
    }
    return false;
}

PlayerList::Iterator::Iterator(PlayerList& list)
    : m_list(list)
{
    ListLockHolder hold;
    m_index = m_start = list.m_startIndex;
    ++list.m_openIterators;
}

PlayerList::Iterator::~Iterator()
{
    ListLockHolder hold;
    if (--m_list.m_openIterators == 0)
        m_list.compactIfIdle();
}

ListedPlayer* PlayerList::Iterator::next()
{
    ListLockHolder hold;
    while (!m_finished) {
        if (!m_wrapped && m_index >= m_list.usedRange()) {
            m_wrapped = true;
            m_index = 0;
        }
        if (m_wrapped && (m_index >= m_start || m_index >= m_list.usedRange())) {
            m_finished = true;
            break;
        }
        ListedPlayer* player = m_list.m_slots[m_index++];
        if (player)
            return player;
    }
    return nullptr;
}

} // namespace coreplayer
