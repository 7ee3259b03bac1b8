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
