#pragma once
// Ordered containers of the library: a skip list of at most 20 levels with
// pluggable ordering and equality, and the set, map and integer map on it.
// Elements whose keys order alike but are not equal (hash collisions) sit
// side by side; a plain skip list puts an element equal to a present one in
// front of it, a set replaces it.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpRandom.h"

#include <cstddef>
#include <cstdint>

class RtmfpList;

// Ordering and equality of keys.
class RtmfpComparator : public RtmfpObject {
public:
    virtual bool less(const void* a, const void* b) const = 0;
    virtual bool equal(const void* a, const void* b) const = 0;
};

// Objects by identity: ordered by creation serial (not by address, so
// walks repeat from run to run), equal when the same object.
class RtmfpIdentityComparator final : public RtmfpComparator {
public:
    bool less(const void* a, const void* b) const override;
    bool equal(const void* a, const void* b) const override { return a == b; }
};

// RtmfpBuffer keys: by content hash, equal when the contents are.
class RtmfpBufferComparator final : public RtmfpComparator {
public:
    bool less(const void* a, const void* b) const override;
    bool equal(const void* a, const void* b) const override;
};

// Keys that point at unsigned 64-bit numbers.
class RtmfpNumberComparator final : public RtmfpComparator {
public:
    bool less(const void* a, const void* b) const override { return *static_cast<const uint64_t*>(a) < *static_cast<const uint64_t*>(b); }
    bool equal(const void* a, const void* b) const override { return *static_cast<const uint64_t*>(a) == *static_cast<const uint64_t*>(b); }
};

// A pair of retained objects.
class RtmfpPair : public RtmfpObject {
public:
    RtmfpPair(RtmfpObject* first, RtmfpObject* second);
    ~RtmfpPair() override;
    virtual RtmfpObject* first() const { return m_first; }
    virtual RtmfpObject* second() const { return m_second; }

private:
    RtmfpObject* m_first;
    RtmfpObject* m_second;
};

class RtmfpSkipList : public RtmfpObject {
public:
    static constexpr int kMaxLevel = 19;

    // The list holds a reference to the comparator (retained here; the
    // caller keeps its own). 'seed' seeds the level generator.
    RtmfpSkipList(RtmfpComparator* comparator, bool replaceOnEqual = false, uint32_t seed = 1, RtmfpRetainFunction retain = rtmfpRetain,
                  RtmfpReleaseFunction release = rtmfpRelease);
    ~RtmfpSkipList() override;

    // The key of an element: the element itself unless a subclass says.
    virtual const void* keyOf(const RtmfpObject* element) const { return element; }

    bool insert(RtmfpObject* element);
    RtmfpObject* find(const void* key) const;
    bool contains(const void* key) const { return find(key) != nullptr; }
    bool remove(const void* key);
    // Removes the entry whose key is that very object.
    bool removeIdentical(const void* key);
    bool removeFirst();
    RtmfpObject* first() const;
    int32_t count() const { return m_count; }
    int32_t topLevel() const { return m_topLevel; }
    void clear();

    using Visitor = int (*)(RtmfpObject* element, void* user);
    // Stops when the function returns 0.
    void forEach(Visitor visit, void* user) const;
    // Over a retained snapshot, so the function may change the list; stops
    // when it returns anything but 1.
    void safeForEach(Visitor visit, void* user) const;
    bool insertAll(const RtmfpList& list);
    // True when the list grew by exactly the element count.
    bool copyTo(RtmfpList& list) const;
    bool unionWith(const RtmfpSkipList& other);

protected:
    struct Node {
        RtmfpObject* element;
        int32_t level;
        Node* forward[1];   // level + 1 pointers
    };

    struct Search {
        Node* update[kMaxLevel + 2];
        Node* match;
        bool steppedOver;
    };
    static size_t nodeBytes(int32_t level) { return offsetof(Node, forward) + sizeof(Node*) * size_t(level + 1); }
    void search(const void* key, bool identical, Search& s) const;
    bool removeFound(const void* key, Search& s);

    RtmfpComparator* m_comparator;
    bool m_replaceOnEqual;
    RtmfpRetainFunction m_retain;
    RtmfpReleaseFunction m_release;
    int32_t m_count = 0;
    int32_t m_topLevel = 0;
    Node* m_head;
    mutable RtmfpMinStdRandom m_random;
};

class RtmfpSet : public RtmfpSkipList {
public:
    explicit RtmfpSet(RtmfpComparator* comparator, uint32_t seed = 1) : RtmfpSkipList(comparator, true, seed) {}
};

// Entries are pairs (key first, value second).
class RtmfpMap : public RtmfpSet {
public:
    explicit RtmfpMap(RtmfpComparator* comparator, uint32_t seed = 1) : RtmfpSet(comparator, seed) {}
    const void* keyOf(const RtmfpObject* element) const override;
    virtual RtmfpObject* makeEntry(RtmfpObject* key, RtmfpObject* value) const;

    bool set(RtmfpObject* key, RtmfpObject* value);
    RtmfpObject* value(const void* key) const;
    bool removeKey(const void* key) { return remove(key); }

    using PairVisitor = int (*)(const void* key, RtmfpObject* value, void* user);
    void forEachPair(PairVisitor visit, void* user) const;
    void safeForEachPair(PairVisitor visit, void* user) const;

protected:
    virtual RtmfpObject* valueOf(const RtmfpObject* entry) const;
};

// Unsigned 64-bit keys carried in the entries.
class RtmfpIntMap : public RtmfpMap {
public:
    explicit RtmfpIntMap(uint32_t seed = 1);
    ~RtmfpIntMap() override;
    const void* keyOf(const RtmfpObject* element) const override;

    bool set(uint64_t key, RtmfpObject* value);
    bool set(uint32_t high, uint32_t low, RtmfpObject* value) { return set(uint64_t(high) << 32 | low, value); }
    RtmfpObject* value(uint64_t key) const { return RtmfpMap::value(&key); }
    bool removeKey(uint64_t key) { return remove(&key); }
    bool containsKey(uint64_t key) const { return contains(&key); }

protected:
    RtmfpObject* valueOf(const RtmfpObject* entry) const override;
};
