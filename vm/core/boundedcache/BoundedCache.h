#pragma once
// A small collected cache of collected nodes in a singly linked list, with
// random eviction once it holds its capacity. A capacity of -1 is
// unlimited: nothing is ever evicted.

#include "gc/barriers/GCMember.h"
#include "gc/collector/GCObject.h"
#include "vm/core/random/RandomSource.h"

#include <cstdint>

namespace qorex {

// A cached entry; the link is the node's second word.
class BoundedCacheNode : public KKgc::GCTraceableObject {
public:
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

private:
    friend class BoundedCache;
    BoundedCacheNode* m_next = nullptr;
};

class BoundedCache final : public KKgc::GCTraceableObject {
public:
    static constexpr int32_t kUnlimited = -1;

    static BoundedCache* create(KKgc::GC* gc, int32_t capacity);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // Links 'node' at the head; returns the node evicted to make room, or null.
    BoundedCacheNode* add(BoundedCacheNode* node);
    // Unlinks every node; 0 means unlimited.
    void setCapacity(int32_t capacity);
    void clear();

    BoundedCacheNode* head() const { return m_head; }
    static BoundedCacheNode* nextOf(const BoundedCacheNode* node) { return node->m_next; }
    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }

private:
    explicit BoundedCache(KKgc::GC* gc) : m_gc(gc) { }
    void unlink(BoundedCacheNode* previous, BoundedCacheNode* node);

    KKgc::GC* m_gc;
    BoundedCacheNode* m_head = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = kUnlimited;
    RandomState m_random;
};

} // namespace qorex
