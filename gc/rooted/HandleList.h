#pragma once
// Lists of a device manager's users that do not keep them alive. A user
// (a HandleTarget) has at most one shared handle record, made on first use
// with one reference for the user itself; list nodes hold further
// references. A user that goes away clears the record's object, so nodes
// see it as gone while the record lives on until its last reference.

#include <cstdint>

namespace KKgc {

class HandleTarget;

struct HandleRecord {
    HandleTarget* object;
    int32_t refCount;
};

// Drops one reference; frees the record when it held the last.
void releaseHandle(HandleRecord* record);

class HandleTarget {
public:
    HandleTarget() = default;
    HandleTarget(const HandleTarget&) = delete;
    HandleTarget& operator=(const HandleTarget&) = delete;
    virtual ~HandleTarget();

    // The object's record, made with count 1 when absent.
    HandleRecord* handle();

private:
    HandleRecord* m_handle = nullptr;
};

struct HandleListNode {
    HandleListNode* next = nullptr;
    HandleRecord* handle = nullptr;
    void** ownerSlot = nullptr;   // cleared when the node is destroyed

    HandleListNode() = default;
    HandleListNode(const HandleListNode&) = delete;
    HandleListNode& operator=(const HandleListNode&) = delete;
    ~HandleListNode();

    void set(HandleTarget* object);
    // Null without a handle or once the object has gone.
    HandleTarget* get() const { return handle ? handle->object : nullptr; }
};

class HandleList {
public:
    HandleList() = default;
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList() { clear(); }

    // A new node at the front for 'object', unless one already refers to it.
    void addUnique(HandleTarget* object, void** ownerSlot);
    // Unlinks and frees the first node that refers to 'object'.
    void remove(HandleTarget* object);
    // Frees every node, front to back.
    void clear();

    HandleListNode* head() const { return m_head; }

private:
    HandleListNode* m_head = nullptr;
};

} // namespace KKgc
