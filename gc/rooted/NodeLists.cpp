/*
 * Builds both lists by pushing nodes at the front, and empties them by moving the head on before
 * each node is freed. Nodes are plain data, so no destructor runs.
 */
#include "gc/rooted/NodeLists.h"

#include "base/vmpi/VMPIAlloc.h"

namespace KKgc {

OwnerLinkList::Node* OwnerLinkList::add(uintptr_t word, void** ownerSlot)
{
    auto* node = static_cast<Node*>(VMPI_alloc(sizeof(Node)));
    *node = { m_head, word, ownerSlot };
    m_head = node;
    if (ownerSlot)
        *ownerSlot = node;
    return node;
}

void OwnerLinkList::clear()
{
    while (Node* node = m_head) {
        m_head = node->next;
        // The slot lies in the owner, so it must still be valid memory when the list is cleared.
        if (node->ownerSlot)
            *node->ownerSlot = nullptr;
        VMPI_free(node);
    }
}

KeyedNodeList::~KeyedNodeList()
{
    while (Node* node = m_head) {
        m_head = node->next;
        VMPI_free(node);
    }
}

KeyedNodeList::Node* KeyedNodeList::findOrAdd(uintptr_t key, uintptr_t value)
{
    // A key already present keeps its stored value; the passed one is ignored.
    for (Node* node = m_head; node; node = node->next) {
        if (node->key == key)
            return node;
    }
    auto* node = static_cast<Node*>(VMPI_alloc(sizeof(Node)));
    *node = { m_head, key, value };
    m_head = node;
    return node;
}

} // namespace KKgc
