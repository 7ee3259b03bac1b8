#pragma once
// A chained hash map of the telemetry code: an array of buckets, each a
// singly linked chain of nodes in insertion order. The bucket of a key is
// its hash modulo the bucket count. Before a put that would leave more
// entries than buckets the array doubles (2 buckets when it had none) and
// every node moves, in bucket order, to the end of its new chain. Blocks
// come from VMPI_alloc, which ends the program when memory runs out; a
// bucket count whose size overflows 32 bits ends it through the too-large
// stop.
//
// 'KeyTraits' gives: using Key; static uint32_t hash(const Key&); static
// bool equal(const Key&, const Key&); static void destroy(Key&) (what
// clear and remove do with a stored key).

#include "base/vmpi/VMPIAlloc.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace services::telemetry {

template<class KeyTraits, class Value>
class ChainedMap {
public:
    using Key = typename KeyTraits::Key;
    struct Node {
        Key key;
        Value value;
        Node* next;
    };

    explicit ChainedMap(uint32_t buckets) { allocateBuckets(buckets); }
    ~ChainedMap()
    {
        clear();
        VMPI_free(m_buckets);
    }
    ChainedMap(const ChainedMap&) = delete;
    ChainedMap& operator=(const ChainedMap&) = delete;

    uint32_t count() const { return m_count; }
    uint32_t bucketCount() const { return m_bucketCount; }

    // The link holding the node of 'key', or the empty link at the end of
    // its chain. 'Probe' is the key type or one KeyTraits hashes and
    // compares alike (a string view for string keys).
    template<class Probe>
    Node** find(const Probe& key)
    {
        Node** link = &m_buckets[KeyTraits::hash(key) % m_bucketCount];
        while (*link && !KeyTraits::equal((*link)->key, key))
            link = &(*link)->next;
        return link;
    }
    template<class Probe>
    Value* get(const Probe& key)
    {
        if (!m_bucketCount)
            return nullptr;
        Node* node = *find(key);
        return node ? &node->value : nullptr;
    }

    // A present key takes the new value (and the given key is destroyed);
    // otherwise the map takes the key.
    void put(Key key, Value value)
    {
        if (m_bucketCount < m_count + 1)
            grow();
        Node** link = find(key);
        if (*link) {
            KeyTraits::destroy(key);
            (*link)->value = std::move(value);
            return;
        }
        void* block = VMPI_alloc(sizeof(Node));
        *link = new (block) Node{std::move(key), std::move(value), nullptr};
        ++m_count;
    }

    // True when 'key' was present; its stored key is destroyed and
    // 'removed' gets its value.
    bool remove(const Key& key, Value* removed = nullptr)
    {
        if (!m_bucketCount)
            return false;
        Node** link = find(key);
        Node* node = *link;
        if (!node)
            return false;
        *link = node->next;
        if (removed)
            *removed = std::move(node->value);
        freeNode(node);
        --m_count;
        return true;
    }

    // Frees every node (and its key); the buckets stay.
    void clear()
    {
        if (!m_count)
            return;
        for (uint32_t b = 0; b < m_bucketCount; ++b) {
            for (Node* node = m_buckets[b]; node;) {
                Node* next = node->next;
                freeNode(node);
                node = next;
            }
            m_buckets[b] = nullptr;
        }
        m_count = 0;
    }

    // Every entry in bucket order, then chain order.
    template<class Visit>
    void forEach(Visit visit) const
    {
        forEachNode([&](const Node* node) { visit(node->key, node->value); });
    }
    template<class Visit>
    void forEachNode(Visit visit) const
    {
        for (uint32_t b = 0; b < m_bucketCount; ++b)
            for (Node* node = m_buckets[b]; node; node = node->next)
                visit(node);
    }

private:
    void allocateBuckets(uint32_t buckets)
    {
        if (uint64_t(buckets) * sizeof(Node*) > UINT32_MAX)
            VMPI_signalObjectTooLarge();
        m_buckets = static_cast<Node**>(VMPI_alloc(buckets * sizeof(Node*) + (buckets ? 0 : 1), base::kAllocZero));
        m_bucketCount = buckets;
    }
    void grow()
    {
        Node** old = m_buckets;
        const uint32_t oldCount = m_bucketCount;
        allocateBuckets(oldCount ? 2 * oldCount : 2);
        for (uint32_t b = 0; b < oldCount; ++b) {
            for (Node* node = old[b]; node;) {
                Node* next = node->next;
                node->next = nullptr;
                Node** link = &m_buckets[KeyTraits::hash(node->key) % m_bucketCount];
                while (*link)
                    link = &(*link)->next;
                *link = node;
                node = next;
            }
        }
        VMPI_free(old);
    }
    static void freeNode(Node* node)
    {
        KeyTraits::destroy(node->key);
        node->~Node();
        VMPI_free(node);
    }

    Node** m_buckets = nullptr;
    uint32_t m_count = 0;
    uint32_t m_bucketCount = 0;
};

} // namespace services::telemetry
