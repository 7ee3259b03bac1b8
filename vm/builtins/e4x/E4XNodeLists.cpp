/*
 * Creates the garbage-collected lists behind an element's nodes and namespaces, and forwards the
 * collector's tracing to the container each one wraps.
 */
#include "vm/builtins/e4x/E4XNodeLists.h"

#include "vm/core/names/CountedRelease.h"

namespace qorex {

using KKgc::GC;

constexpr uint32_t kListFlags = GC::kZero | GC::kContainsPointers | GC::kExactlyTraced;

E4XNodeList* E4XNodeList::create(GC* gc, uint32_t capacity)
{
    return new (gc, kListFlags) E4XNodeList(gc, capacity);
}

bool E4XNodeList::gcTrace(GC* gc, size_t)
{
    m_items.gcTrace(gc);
    return false;
}

E4XNamespaceList* E4XNamespaceList::create(GC* gc, uint32_t capacity)
{
    return new (gc, kListFlags) E4XNamespaceList(gc, capacity);
}

E4XNamespaceList::~E4XNamespaceList()
{
    // Namespaces dying in the same sweep may be finalized already: forget them.
    if (m_items.isUnallocated())
        return;
    // The pointers are overwritten in the raw array, not through a method of the list. This body
    // runs before m_items is destroyed, so the list's own teardown meets null there.
    void** slots = m_items.data()->items();
    for (uint32_t i = 0, n = m_items.length(); i < n; ++i) {
        if (isDyingInSweep(reinterpret_cast<uintptr_t>(slots[i])))
            slots[i] = nullptr;
    }
}

bool E4XNamespaceList::gcTrace(GC* gc, size_t)
{
    m_items.gcTrace(gc);
    return false;
}

} // namespace qorex
