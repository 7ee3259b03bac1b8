/*
 * Keeps weak lists of targets through shared, counted records. A target's first handle() call
 * makes the record with the target's own reference, and set() adds one for the node. Destroying
 * the target nulls the record's object, so get() on remaining nodes returns null until the last
 * reference frees the record. The counts are plain integers, so callers must serialize access.
 */
#include "gc/rooted/HandleList.h"

#include "base/vmpi/VMPIAlloc.h"

#include <new>

namespace KKgc {

void releaseHandle(HandleRecord* record)
{
    if (!record)
        return;
    // The old count is compared: 2 leaves 1 and keeps the record, 1 frees it.
    if (record->refCount-- <= 1)
        VMPI_free(record);
}

HandleTarget::~HandleTarget()
{
    if (HandleRecord* record = m_handle) {
        // Must precede the release, because nodes may still share the record.
        record->object = nullptr;
        m_handle = nullptr;
        releaseHandle(record);
    }
}

HandleRecord* HandleTarget::handle()
{
    if (!m_handle)
        m_handle = new (VMPI_alloc(sizeof(HandleRecord))) HandleRecord { this, 1 };
    return m_handle;
}

HandleListNode::~HandleListNode()
{
    if (ownerSlot)
        *ownerSlot = nullptr;
    releaseHandle(handle);
    handle = nullptr;
}

void HandleListNode::set(HandleTarget* object)
{
    // A record whose target has gone holds null, so a new object at the same address does not
    // match here.
    if (handle && handle->object == object)
        return;
    releaseHandle(handle);
    handle = nullptr;
    if (object) {
        handle = object->handle();
        ++handle->refCount;
    }
}

void HandleList::addUnique(HandleTarget* object, void** ownerSlot)
{
    for (HandleListNode* node = m_head; node; node = node->next) {
        if (node->get() == object)
            return;
    }
    auto* node = new (VMPI_alloc(sizeof(HandleListNode), base::kAllocZero)) HandleListNode;
    node->set(object);
    node->ownerSlot = ownerSlot;
    node->next = m_head;
    m_head = node;
}

void HandleList::remove(HandleTarget* object)
{
    for (HandleListNode** link = &m_head; *link; link = &(*link)->next) {
        HandleListNode* node = *link;
        if (node->get() == object) {
            *link = node->next;
            // Placement-new storage: the destructor clears the owner's slot and drops the
            // reference before the memory is freed.
            node->~HandleListNode();
            VMPI_free(node);
            return;
        }
    }
}

void HandleList::clear()
{
    while (HandleListNode* node = m_head) {
        m_head = node->next;
        node->~HandleListNode();
        VMPI_free(node);
    }
}

} // namespace KKgc
