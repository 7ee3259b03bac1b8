/*
 * Keeps reference-counted objects in key order in a skip list, and builds maps on it by storing
 * key-value entries as the elements. Lookups, insertions and removals by key run through search,
 * which records the predecessors on each level in a Search; insert and removeFound then relink
 * from that record, so it must be used before the list changes again. Keys are reached through the
 * virtual keyOf, which lets the maps reuse the same code. The list holds its own reference to each
 * element through the retain and release functions, when these are given.
 */
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"

#include "base/FatalStop.h"
#include "gc/heap/LibMem.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"

#include <cstddef>

bool RtmfpIdentityComparator::less(const void* a, const void* b) const
{
    return static_cast<const RtmfpObject*>(a)->serial() < static_cast<const RtmfpObject*>(b)->serial();
}

bool RtmfpBufferComparator::less(const void* a, const void* b) const
{
    return static_cast<const RtmfpBuffer*>(a)->hash() < static_cast<const RtmfpBuffer*>(b)->hash();
}

bool RtmfpBufferComparator::equal(const void* a, const void* b) const
{
    return static_cast<const RtmfpBuffer*>(a)->equals(static_cast<const RtmfpBuffer*>(b));
}

RtmfpPair::RtmfpPair(RtmfpObject* first, RtmfpObject* second) : m_first(first), m_second(second)
{
    rtmfpRetain(first);
    rtmfpRetain(second);
}

RtmfpPair::~RtmfpPair()
{
    rtmfpRelease(m_first);
    rtmfpRelease(m_second);
}

RtmfpSkipList::RtmfpSkipList(RtmfpComparator* comparator, bool replaceOnEqual, uint32_t seed, RtmfpRetainFunction retain,
                             RtmfpReleaseFunction release)
    : m_comparator(comparator), m_replaceOnEqual(replaceOnEqual), m_retain(retain), m_release(release), m_random(seed)
{
    if (!comparator)
        base::fatalStopWithMessage("RtmfpSkipList: no comparator");
    comparator->retain();
    // The zeroed memory makes every head link null, which marks the end of a level. The head
    // carries no element, so the walks pass keyOf only the elements of the nodes after it.
    m_head = static_cast<Node*>(libMemCalloc(1, nodeBytes(kMaxLevel + 1)));
    if (!m_head)
        base::fatalStopWithMessage("RtmfpSkipList: no memory for the head");
    m_head->level = kMaxLevel + 1;
}

RtmfpSkipList::~RtmfpSkipList()
{
    clear();
    libMemFree(m_head);
    m_comparator->release();
}

void RtmfpSkipList::search(const void* key, bool identical, Search& s) const
{
    Node* node = m_head;
    // Each level is walked to the last node that orders below the key, and the level beneath
    // continues from there. Only slots 0 to m_topLevel of update are filled.
    for (int level = m_topLevel; level >= 0; --level) {
        while (node->forward[level] && m_comparator->less(keyOf(node->forward[level]->element), key))
            node = node->forward[level];
        s.update[level] = node;
    }
    s.match = nullptr;
    s.steppedOver = false;
    // Elements that order like the key: the equal one is the match; the
    // others are stepped over.
    for (Node* next = node->forward[0]; next && !m_comparator->less(key, keyOf(next->element)); next = next->forward[0]) {
        const void* nextKey = keyOf(next->element);
        if (identical ? nextKey == key : m_comparator->equal(nextKey, key)) {
            s.match = next;
            return;
        }
        s.update[0] = next;
        s.steppedOver = true;
    }
}

bool RtmfpSkipList::insert(RtmfpObject* element)
{
    Search s;
    search(keyOf(element), false, s);
    if (s.match && m_replaceOnEqual) {
        // Retained before the old element is released, because both may be the same object with
        // its last reference held here.
        if (m_retain)
            m_retain(element);
        RtmfpObject* old = s.match->element;
        s.match->element = element;
        if (m_release)
            m_release(old);
        return true;
    }
    int32_t level = 0;
    // Each further level is taken with a chance of about one in three. A node placed behind others
    // that order alike stays on level 0: on higher levels update still points in front of them, so
    // linking there could put it ahead of nodes that precede it below.
    if (!s.steppedOver)
        while (level < kMaxLevel && m_random.next() < RtmfpMinStdRandom::max() / 3)
            ++level;
    if (level > m_topLevel) {
        // The list grows by one level at a time: with m_topLevel at 2, a draw of 7 becomes 3.
        // search left that slot unset, so the head is filled in.
        level = m_topLevel + 1;
        s.update[level] = m_head;
    }
    auto* node = static_cast<Node*>(libMemCalloc(1, nodeBytes(level)));
    // Nothing has been linked, retained or counted yet, so a failure leaves the list as it was.
    if (!node)
        return false;
    if (level > m_topLevel)
        m_topLevel = level;
    if (m_retain)
        m_retain(element);
    node->element = element;
    node->level = level;
    for (int32_t l = 0; l <= level; ++l) {
        node->forward[l] = s.update[l]->forward[l];
        s.update[l]->forward[l] = node;
    }
    ++m_count;
    return true;
}

RtmfpObject* RtmfpSkipList::find(const void* key) const
{
    Search s;
    search(key, false, s);
    return s.match ? s.match->element : nullptr;
}

bool RtmfpSkipList::removeFound(const void* key, Search& s)
{
    Node* node = s.match;
    if (!node)
        return false;
    for (int32_t l = 0; l <= node->level; ++l) {
        // Above level 0 the node may stand behind others that order alike.
        Node* p = s.update[l];
        while (p->forward[l] && p->forward[l] != node && !m_comparator->less(key, keyOf(p->forward[l]->element)))
            p = p->forward[l];
        if (p->forward[l] == node)
            p->forward[l] = node->forward[l];
    }
    // The element is released last, when the node is unlinked and the count and top level are
    // right again: the release may run a destructor, and key may point into this element.
    RtmfpObject* element = node->element;
    libMemFree(node);
    --m_count;
    while (m_topLevel > 0 && !m_head->forward[m_topLevel])
        --m_topLevel;
    if (m_release)
        m_release(element);
    return true;
}

bool RtmfpSkipList::remove(const void* key)
{
    Search s;
    search(key, false, s);
    return removeFound(key, s);
}

bool RtmfpSkipList::removeIdentical(const void* key)
{
    Search s;
    search(key, true, s);
    return removeFound(key, s);
}

bool RtmfpSkipList::removeFirst()
{
    Node* first = m_head->forward[0];
    if (!first)
        return false;
    Search s;
    // Nothing stands before the first node, so the head is its predecessor on every level it
    // reaches and no search is needed.
    for (int l = 0; l <= kMaxLevel + 1; ++l)
        s.update[l] = m_head;
    s.match = first;
    s.steppedOver = false;
    return removeFound(keyOf(first->element), s);
}

RtmfpObject* RtmfpSkipList::first() const { return m_head->forward[0] ? m_head->forward[0]->element : nullptr; }

void RtmfpSkipList::clear()
{
    // The chain is cut off from the head before any element is released, so a destructor that
    // looks at the list finds it empty.
    Node* node = m_head->forward[0];
    for (int l = 0; l <= kMaxLevel + 1; ++l)
        m_head->forward[l] = nullptr;
    m_count = 0;
    m_topLevel = 0;
    while (node) {
        Node* next = node->forward[0];
        RtmfpObject* element = node->element;
        libMemFree(node);
        if (m_release)
            m_release(element);
        node = next;
    }
}

void RtmfpSkipList::forEach(Visitor visit, void* user) const
{
    // The next link is read after the visitor returns, so the visitor must not remove the element
    // it is given; safeForEach allows that.
    for (Node* node = m_head->forward[0]; node; node = node->forward[0])
        if (!visit(node->element, user))
            return;
}

void RtmfpSkipList::safeForEach(Visitor visit, void* user) const
{
    RtmfpList snapshot;
    copyTo(snapshot);
    for (int32_t h = snapshot.next(0); h > 0; h = snapshot.next(h))
        if (visit(snapshot.get(h), user) != 1)
            return;
}

bool RtmfpSkipList::insertAll(const RtmfpList& list)
{
    for (int32_t h = list.next(0); h > 0; h = list.next(h))
        if (!insert(list.get(h)))
            return false;
    return true;
}

bool RtmfpSkipList::copyTo(RtmfpList& list) const
{
    const int32_t before = list.count();
    for (Node* node = m_head->forward[0]; node; node = node->forward[0])
        if (list.append(node->element) < 0)
            break;
    return list.count() == before + m_count;
}

bool RtmfpSkipList::unionWith(const RtmfpSkipList& other)
{
    if (&other == this)
        return true;
    bool all = true;
    // insert stands left of && so that one failure does not keep the remaining elements from being
    // tried.
    for (Node* node = other.m_head->forward[0]; node; node = node->forward[0])
        all = insert(node->element) && all;
    return all;
}

const void* RtmfpMap::keyOf(const RtmfpObject* element) const { return static_cast<const RtmfpPair*>(element)->first(); }

RtmfpObject* RtmfpMap::valueOf(const RtmfpObject* entry) const { return static_cast<const RtmfpPair*>(entry)->second(); }

RtmfpObject* RtmfpMap::makeEntry(RtmfpObject* key, RtmfpObject* value) const { return new RtmfpPair(key, value); }

bool RtmfpMap::set(RtmfpObject* key, RtmfpObject* value)
{
    // The entry starts with one reference held here and insert adds the list's own, so the release
    // leaves the list as owner, or deletes the entry when insertion failed. For a key already
    // present the whole entry is replaced, old key object included.
    RtmfpObject* entry = makeEntry(key, value);
    const bool inserted = insert(entry);
    entry->release();
    return inserted;
}

RtmfpObject* RtmfpMap::value(const void* key) const
{
    // Null means either no entry or an entry holding null; contains tells them apart. The value is
    // not retained for the caller.
    const RtmfpObject* entry = find(key);
    return entry ? valueOf(entry) : nullptr;
}

namespace {

struct PairWalk {
    const RtmfpMap* map;
    RtmfpMap::PairVisitor visit;
    void* user;
};

}

void RtmfpMap::forEachPair(PairVisitor visit, void* user) const
{
    // Only a lambda without captures converts to a function pointer, so the map and the visitor
    // travel through the user pointer.
    PairWalk walk { this, visit, user };
    forEach(
        [](RtmfpObject* entry, void* w) {
            auto* walk = static_cast<PairWalk*>(w);
            return walk->visit(walk->map->keyOf(entry), walk->map->valueOf(entry), walk->user);
        },
        &walk);
}

void RtmfpMap::safeForEachPair(PairVisitor visit, void* user) const
{
    PairWalk walk { this, visit, user };
    safeForEach(
        [](RtmfpObject* entry, void* w) {
            auto* walk = static_cast<PairWalk*>(w);
            return walk->visit(walk->map->keyOf(entry), walk->map->valueOf(entry), walk->user);
        },
        &walk);
}

namespace {

// An integer map's entry: the key inline, the value retained.
class IntEntry final : public RtmfpObject {
public:
    IntEntry(uint64_t key, RtmfpObject* value) : key(key), value(value) { rtmfpRetain(value); }
    ~IntEntry() override { rtmfpRelease(value); }
    uint64_t key;
    RtmfpObject* value;
};

}

RtmfpIntMap::RtmfpIntMap(uint32_t seed) : RtmfpMap(new RtmfpNumberComparator, seed)
{
    m_comparator->release();   // the map holds its own reference
}

RtmfpIntMap::~RtmfpIntMap() = default;

// The pointer leads to the number inside the entry, as the number comparator expects, and is valid
// only while the entry lives.
const void* RtmfpIntMap::keyOf(const RtmfpObject* element) const { return &static_cast<const IntEntry*>(element)->key; }

RtmfpObject* RtmfpIntMap::valueOf(const RtmfpObject* entry) const { return static_cast<const IntEntry*>(entry)->value; }

bool RtmfpIntMap::set(uint64_t key, RtmfpObject* value)
{
    auto* entry = new IntEntry(key, value);
    const bool inserted = insert(entry);
    entry->release();
    return inserted;
}
