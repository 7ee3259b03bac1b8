/*
 * Keeps collected nodes in a singly linked list, adding at the head and, once a set capacity is
 * reached, unlinking a random node and handing it back to the caller. The cache marks its head and
 * each node marks its successor, so reaching the cache keeps the whole list alive. Links change
 * only through the write barrier.
 */
#include "vm/core/boundedcache/BoundedCache.h"

#include "gc/collector/GC.h"

namespace qorex {

using KKgc::GC;

bool BoundedCacheNode::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_next);
    return false;
}

BoundedCache* BoundedCache::create(GC* gc, int32_t capacity)
{
    auto* cache = new (gc, GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced) BoundedCache(gc);
    MathUtils::seedRandom(cache->m_random);
    cache->setCapacity(capacity);
    return cache;
}

bool BoundedCache::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_head);
    return false;
}

void BoundedCache::unlink(BoundedCacheNode* previous, BoundedCacheNode* node)
{
    if (previous)
        GC::writeBarrier(m_gc, previous, &previous->m_next, node->m_next);
    else
        GC::writeBarrier(m_gc, this, &m_head, node->m_next);
    // Cleared last, because the line that bypasses the node still reads its link.
    GC::writeBarrier(m_gc, node, &node->m_next, nullptr);
    --m_count;
}

BoundedCacheNode* BoundedCache::add(BoundedCacheNode* node)
{
    BoundedCacheNode* evicted = nullptr;
    // Only a set capacity evicts, a random victim.
    if (m_capacity != kUnlimited && m_count >= m_capacity && m_count > 0) {
        int32_t index = MathUtils::randomBelow(m_count, m_random);
        BoundedCacheNode* previous = nullptr;
        BoundedCacheNode* victim = m_head;
        // Index 2 takes two steps, leaving victim on the third node and previous on the second;
        // index 0 leaves previous null, so unlink moves the head.
        for (int32_t i = 0; i < index; ++i) {
            previous = victim;
            victim = victim->m_next;
        }
        unlink(previous, victim);
        evicted = victim;
    }
    // The new node goes first.
    GC::writeBarrier(m_gc, node, &node->m_next, m_head);
    GC::writeBarrier(m_gc, this, &m_head, node);
    ++m_count;
    return evicted;
}

void BoundedCache::clear()
{
    while (m_head)
        unlink(nullptr, m_head);
    m_count = 0;
}

void BoundedCache::setCapacity(int32_t capacity)
{
    clear();
    m_capacity = capacity == 0 ? kUnlimited : capacity;
}

} // namespace qorex
