/*
 * Keeps GPU entries on a doubly linked list from oldest to newest, with a byte total that adding,
 * growing and removal keep in step. Adding links an entry at the newest end, then evicts from the
 * oldest end until the total fits or one entry is left. Eviction removes the entry before its
 * callback and the delete, so the destructor finds no cache and does not unlink a second time.
 */
#include "render/gpu/renderer/GpuResourceCache.h"

#include <algorithm>
#include <limits>

namespace render::gpu {

GpuCacheEntry::~GpuCacheEntry()
{
    if (m_cache)
        m_cache->remove(*this);
}

void GpuCacheEntry::addSize(uint64_t bytes)
{
    const uint32_t grown = uint32_t(std::min<uint64_t>(uint64_t(m_size) + bytes, std::numeric_limits<uint32_t>::max()));
    // Only the growth is added, so this must run before m_size changes. Nothing is evicted here:
    // the total can stay over the limit until the next add.
    if (m_cache)
        m_cache->m_total += grown - m_size;
    m_size = grown;
}

void GpuResourceCache::unlink(GpuCacheEntry& entry)
{
    if (entry.m_older)
        entry.m_older->m_newer = entry.m_newer;
    else if (m_oldest == &entry)
        m_oldest = entry.m_newer;
    if (entry.m_newer)
        entry.m_newer->m_older = entry.m_older;
    else if (m_newest == &entry)
        m_newest = entry.m_older;
    entry.m_older = entry.m_newer = nullptr;
}

void GpuResourceCache::linkNewest(GpuCacheEntry& entry)
{
    entry.m_older = m_newest;
    entry.m_newer = nullptr;
    if (m_newest)
        m_newest->m_newer = &entry;
    else
        m_oldest = &entry;
    m_newest = &entry;
}

void GpuResourceCache::add(GpuCacheEntry& entry)
{
    if (entry.m_cache)
        entry.m_cache->remove(entry);
    entry.m_cache = this;
    linkNewest(entry);
    m_total += entry.m_size;
    while (m_oldest && m_oldest != m_newest && m_total > m_limit)
        evict(*m_oldest);
}

void GpuResourceCache::touch(GpuCacheEntry& entry)
{
    if (entry.m_cache != this)
        return;
    if (m_newest != &entry) {
        unlink(entry);
        linkNewest(entry);
    }
    entry.m_lastUse = m_counter++;
}

void GpuResourceCache::remove(GpuCacheEntry& entry)
{
    if (entry.m_cache != this)
        return;
    unlink(entry);
    m_total -= entry.m_size;
    entry.m_cache = nullptr;
}

void GpuResourceCache::evict(GpuCacheEntry& entry)
{
    remove(entry);
    if (entry.m_callback)
        entry.m_callback(entry.m_userData, &entry);
    delete &entry;
}

void GpuResourceCache::clear()
{
    while (m_newest)
        evict(*m_newest);
}

} // namespace render::gpu
