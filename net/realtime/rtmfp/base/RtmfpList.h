#pragma once
// A doubly linked list in one node array, addressed by stable integer
// handles: node 0 is the list's sentinel, node 1 the sentinel of the ring
// of free nodes. Freed handles are handed out again first in, first out.
// Elements are retained and released by the functions given at
// construction (null: nothing is done).

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstdint>

class RtmfpList : public RtmfpObject {
public:
    RtmfpList(RtmfpRetainFunction retain = rtmfpRetain, RtmfpReleaseFunction release = rtmfpRelease);
    ~RtmfpList() override;

    // A new handle, or -1 when 'handle' is not in use (0 is) or the array
    // cannot grow. 'after' inserts behind the handle, else in front of it.
    virtual int32_t insert(RtmfpObject* object, int32_t handle, bool after);
    // 1, or 0 for a handle that is not an element.
    virtual int remove(int32_t handle);

    int32_t append(RtmfpObject* object) { return insert(object, 0, false); }
    int32_t prepend(RtmfpObject* object) { return insert(object, 0, true); }
    int32_t insertAfter(RtmfpObject* object, int32_t handle) { return insert(object, handle, true); }
    int32_t insertBefore(RtmfpObject* object, int32_t handle) { return insert(object, handle, false); }
    int removeFirst() { return remove(next(0)); }
    int removeLast() { return remove(prev(0)); }

    RtmfpObject* get(int32_t handle) const;
    RtmfpObject* first() const { return get(next(0)); }
    RtmfpObject* last() const { return get(prev(0)); }
    // 0 at the ends; next(0) is the first handle and prev(0) the last; -1
    // for a handle out of range or free.
    int32_t next(int32_t handle) const;
    int32_t prev(int32_t handle) const;
    int32_t find(const RtmfpObject* object) const;
    int32_t count() const { return m_elementCount; }
    bool isElement(int32_t handle) const;

    int moveToFront(int32_t handle);
    int moveToBack(int32_t handle);
    // Turns the ring so that the element becomes the last.
    void rotate(int32_t handle);
    bool appendAll(const RtmfpList& other);
    void clear();

    int32_t capacity() const { return m_capacity; }

private:
    struct Node {
        int32_t next;
        int32_t prev;
        RtmfpObject* object;
        uint32_t flags;   // bit 0: free
    };
    static constexpr int32_t kInlineNodes = 4;
    static constexpr uint32_t kFree = 1;

    bool valid(int32_t handle) const { return handle >= 0 && handle < m_nodeCount; }
    void unlink(int32_t handle);
    void linkBefore(int32_t handle, int32_t before);
    bool provideFreeNode();

    int32_t m_capacity = kInlineNodes;
    int32_t m_nodeCount = 2;
    int32_t m_elementCount = 0;
    RtmfpRetainFunction m_retain;
    RtmfpReleaseFunction m_release;
    Node* m_nodes;
    Node m_inline[kInlineNodes] {};
};

// A list that takes over its callers' references: adding hands the
// reference to the pool, destroying the pool releases everything. What a
// piece of work makes or holds on its way lives in one, so that every way
// out of it lets the same objects go.
class RtmfpReleasePool : public RtmfpList {
public:
    RtmfpReleasePool() : RtmfpList(nullptr, rtmfpRelease) {}

    // Takes the caller's reference; the object, or null (with the
    // reference released at once) when the pool cannot grow.
    template <typename T>
    T* take(T* object)
    {
        return static_cast<T*>(adopt(object));
    }
    // Holds another reference to an object the caller keeps its own of;
    // null for null or when the pool cannot grow.
    template <typename T>
    T* hold(T* object)
    {
        rtmfpRetain(object);
        return object ? take(object) : nullptr;
    }

private:
    RtmfpObject* adopt(RtmfpObject* object);
};

// A list that keeps the total of its elements' sizes.
class RtmfpSizedList : public RtmfpList {
public:
    using SizeFunction = int32_t (*)(const RtmfpObject*);
    explicit RtmfpSizedList(SizeFunction size, RtmfpRetainFunction retain = rtmfpRetain, RtmfpReleaseFunction release = rtmfpRelease)
        : RtmfpList(retain, release), m_size(size)
    {
    }

    int32_t insert(RtmfpObject* object, int32_t handle, bool after) override;
    int remove(int32_t handle) override;
    int32_t total() const { return m_total; }

private:
    SizeFunction m_size;
    int32_t m_total = 0;
};
