#include "player/core/async/ASyncManager.h"

namespace coreplayer {

int32_t ASyncManager::add(ASyncObject* object)
{
    std::lock_guard hold(m_lock);
    int32_t id = m_nextId++;
    if (m_nextId <= 0)
        m_nextId = 1;
    object->m_id = id;
    object->m_cancelled = false;
    m_objects[id] = object;
    return id;
}

void ASyncManager::remove(ASyncObject* object)
{
    std::lock_guard hold(m_lock);
    auto it = m_objects.find(object->m_id);
    if (it != m_objects.end() && it->second == object)
        m_objects.erase(it);
}

void ASyncManager::cancel(int32_t id)
{
    std::lock_guard hold(m_lock);
    auto it = m_objects.find(id);
    if (it != m_objects.end())
        it->second->m_cancelled = true;
}

void ASyncManager::cancelObjectsOf(const CorePlayer* player)
{
    std::lock_guard hold(m_lock);
    for (auto& [id, object] : m_objects) {
        if (object->m_player == player)
            object->m_cancelled = true;
    }
}

void ASyncManager::cancelAll()
{
    std::lock_guard hold(m_lock);
    for (auto& [id, object] : m_objects) {
        if (object->m_cancelled)
            continue;
        object->m_cancelled = true;
        object->onCancel();
    }
}

ASyncObject* ASyncManager::findCancelled(int32_t id) const
{
    std::lock_guard hold(m_lock);
    auto it = m_objects.find(id);
    return it != m_objects.end() && it->second->m_cancelled ? it->second : nullptr;
}

ASyncManager::Iterator::Iterator(ASyncManager& manager, const CorePlayer* player)
    : m_manager(manager)
    , m_hold(manager.m_lock)
    , m_player(player)
{
    m_ids.reserve(manager.m_objects.size());
    for (auto& [id, object] : manager.m_objects) {
        if (!player || object->m_player == player)
            m_ids.push_back(id);
    }
}

ASyncManager::Iterator::~Iterator() = default;

ASyncObject* ASyncManager::Iterator::next()
{
    while (m_at < m_ids.size()) {
        auto it = m_manager.m_objects.find(m_ids[m_at++]);
        if (it != m_manager.m_objects.end() && (!m_player || it->second->m_player == m_player))
            return it->second;
    }
    return nullptr;
}

ASyncObject* ASyncManager::find(int32_t id) const
{
    std::lock_guard hold(m_lock);
    auto it = m_objects.find(id);
    if (it == m_objects.end() || it->second->m_cancelled)
        return nullptr;
    return it->second;
}

bool ASyncManager::hasObjectsOf(const CorePlayer* player) const
{
    std::lock_guard hold(m_lock);
    for (auto& [id, object] : m_objects) {
        if (object->m_player == player && !object->m_cancelled)
            return true;
    }
    return false;
}

bool ASyncManager::keepsMessageThroughPrune(int32_t id, const CorePlayer* player) const
{
    std::lock_guard hold(m_lock);
    auto it = m_objects.find(id);
    if (it == m_objects.end())
        return false;
    const ASyncObject* object = it->second;
    return !object->m_cancelled && !object->m_finished && object->m_player != player;
}

} // namespace coreplayer
