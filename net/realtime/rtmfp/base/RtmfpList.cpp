#include "net/realtime/rtmfp/base/RtmfpList.h"

#include "gc/heap/LibMem.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kListSentinel = 0;
constexpr int32_t kFreeSentinel = 1;

}

RtmfpList::RtmfpList(RtmfpRetainFunction retain, RtmfpReleaseFunction release) : m_retain(retain), m_release(release), m_nodes(m_inline)
{
    m_nodes[kListSentinel] = { kListSentinel, kListSentinel, nullptr, 0 };
    m_nodes[kFreeSentinel] = { kFreeSentinel, kFreeSentinel, nullptr, kFree };
}

RtmfpList::~RtmfpList()
{
    clear();
    if (m_nodes != m_inline)
        libMemFree(m_nodes);
}

void RtmfpList::unlink(int32_t handle)
{
    Node& n = m_nodes[handle];
    m_nodes[n.prev].next = n.next;
    m_nodes[n.next].prev = n.prev;
}

void RtmfpList::linkBefore(int32_t handle, int32_t before)
{
    Node& n = m_nodes[handle];
    n.next = before;
    n.prev = m_nodes[before].prev;
    m_nodes[n.prev].next = handle;
    m_nodes[before].prev = handle;
}

// Puts nodes on the free ring: grows the array when every node is handed
// out, then hands out up to 16 more, in order, at the back of the ring.
bool RtmfpList::provideFreeNode()
{
    if (m_nodeCount == m_capacity) {
        const int64_t grown = std::max<int64_t>(16, int64_t(m_capacity) * 3 / 2 + 2);
        if (grown > INT32_MAX / int64_t(sizeof(Node)))
            return false;
        Node* nodes;
        if (m_nodes == m_inline) {
            nodes = static_cast<Node*>(libMemCalloc(size_t(grown), sizeof(Node)));
            if (nodes)
                std::memcpy(nodes, m_inline, sizeof m_inline);
        } else {
            nodes = static_cast<Node*>(libMemRealloc(m_nodes, size_t(grown) * sizeof(Node)));
        }
        if (!nodes)
            return false;
        m_nodes = nodes;
        m_capacity = int32_t(grown);
    }
    const int32_t end = std::min(m_capacity, m_nodeCount + 16);
    for (; m_nodeCount < end; ++m_nodeCount) {
        m_nodes[m_nodeCount] = { 0, 0, nullptr, kFree };
        linkBefore(m_nodeCount, kFreeSentinel);
    }
    return true;
}

int32_t RtmfpList::insert(RtmfpObject* object, int32_t handle, bool after)
{
    if (!valid(handle) || handle == kFreeSentinel || (m_nodes[handle].flags & kFree))
        return -1;
    if (m_nodes[kFreeSentinel].next == kFreeSentinel && !provideFreeNode())
        return -1;
    const int32_t node = m_nodes[kFreeSentinel].next;
    unlink(node);
    m_nodes[node].flags = 0;
    m_nodes[node].object = object;
    linkBefore(node, after ? m_nodes[handle].next : handle);
    ++m_elementCount;
    if (m_retain)
        m_retain(object);
    return node;
}

int RtmfpList::remove(int32_t handle)
{
    if (!isElement(handle) || handle == kListSentinel)
        return 0;
    unlink(handle);
    --m_elementCount;
    RtmfpObject* object = m_nodes[handle].object;
    m_nodes[handle].object = nullptr;
    m_nodes[handle].flags = kFree;
    linkBefore(handle, kFreeSentinel);
    if (m_release)
        m_release(object);
    return 1;
}

RtmfpObject* RtmfpList::get(int32_t handle) const { return isElement(handle) ? m_nodes[handle].object : nullptr; }

int32_t RtmfpList::next(int32_t handle) const { return valid(handle) && !(m_nodes[handle].flags & kFree) ? m_nodes[handle].next : -1; }

int32_t RtmfpList::prev(int32_t handle) const { return valid(handle) && !(m_nodes[handle].flags & kFree) ? m_nodes[handle].prev : -1; }

int32_t RtmfpList::find(const RtmfpObject* object) const
{
    for (int32_t h = m_nodes[kListSentinel].next; h != kListSentinel; h = m_nodes[h].next)
        if (m_nodes[h].object == object)
            return h;
    return -1;
}

bool RtmfpList::isElement(int32_t handle) const { return valid(handle) && !(m_nodes[handle].flags & kFree); }

int RtmfpList::moveToFront(int32_t handle)
{
    if (!isElement(handle))
        return 0;
    if (handle != kListSentinel) {
        unlink(handle);
        linkBefore(handle, m_nodes[kListSentinel].next);
    }
    return 1;
}

int RtmfpList::moveToBack(int32_t handle)
{
    if (!isElement(handle))
        return 0;
    if (handle != kListSentinel) {
        unlink(handle);
        linkBefore(handle, kListSentinel);
    }
    return 1;
}

void RtmfpList::rotate(int32_t handle)
{
    if (!isElement(handle) || handle == kListSentinel)
        return;
    // The sentinel moves to stand behind the element.
    unlink(kListSentinel);
    Node& sentinel = m_nodes[kListSentinel];
    sentinel.prev = handle;
    sentinel.next = m_nodes[handle].next;
    m_nodes[sentinel.next].prev = kListSentinel;
    m_nodes[handle].next = kListSentinel;
}

bool RtmfpList::appendAll(const RtmfpList& other)
{
    for (int32_t h = other.next(0); h > 0; h = other.next(h))
        if (append(other.get(h)) < 0)
            return false;
    return true;
}

void RtmfpList::clear()
{
    while (m_elementCount)
        removeFirst();
}

RtmfpObject* RtmfpReleasePool::adopt(RtmfpObject* object)
{
    if (!object)
        return nullptr;
    if (append(object) < 0) {
        object->release();
        return nullptr;
    }
    return object;
}

int32_t RtmfpSizedList::insert(RtmfpObject* object, int32_t handle, bool after)
{
    const int32_t node = RtmfpList::insert(object, handle, after);
    if (node >= 0)
        m_total += m_size(object);
    return node;
}

int RtmfpSizedList::remove(int32_t handle)
{
    if (!isElement(handle) || handle == 0)
        return 0;
    m_total -= m_size(get(handle));
    return RtmfpList::remove(handle);
}
