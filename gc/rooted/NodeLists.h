#pragma once
// Two small singly linked lists of the player core in system-heap memory:
// OwnerLinkList, whose nodes point back into their owners and clear those
// back pointers when the list is emptied, and KeyedNodeList, a find-or-add
// list of key and value words.

#include <cstdint>

namespace KKgc {

class OwnerLinkList {
public:
    struct Node {
        Node* next;
        uintptr_t word;      // the owner's
        void** ownerSlot;
    };

    OwnerLinkList() = default;
    OwnerLinkList(const OwnerLinkList&) = delete;
    OwnerLinkList& operator=(const OwnerLinkList&) = delete;
    ~OwnerLinkList() { clear(); }

    // A node at the front; its address goes into *ownerSlot.
    Node* add(uintptr_t word, void** ownerSlot);
    // Stores 0 into every owner's slot and frees the nodes, front to back.
    void clear();
    Node* head() const { return m_head; }

private:
    Node* m_head = nullptr;
};

class KeyedNodeList {
public:
    struct Node {
        Node* next;
        uintptr_t key;
        uintptr_t value;
    };

    KeyedNodeList() = default;
    KeyedNodeList(const KeyedNodeList&) = delete;
    KeyedNodeList& operator=(const KeyedNodeList&) = delete;
    ~KeyedNodeList();

    // The first node with 'key'; when none, a new {key, value} node at the front.
    Node* findOrAdd(uintptr_t key, uintptr_t value);
    Node* head() const { return m_head; }

private:
    Node* m_head = nullptr;
};

} // namespace KKgc
