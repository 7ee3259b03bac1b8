/*
 * Wraps two list containers as collector objects of their own, so that an element can point to a
 * list which the collector traces separately.
 */
#pragma once
// The collected lists of an element: its attributes and children (nodes,
// plain traced) and its namespace declarations (counted namespaces).

#include "gc/containers/GCList.h"
#include "gc/containers/RCList.h"

namespace qorex {

class E4XNode;
class Namespace;

class E4XNodeList final : public KKgc::GCTraceableObject {
public:
    static E4XNodeList* create(KKgc::GC* gc, uint32_t capacity);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    KKgc::GCList<E4XNode>& items() { return m_items; }
    const KKgc::GCList<E4XNode>& items() const { return m_items; }

private:
    // Private, so that create stays the one way to make a list and its allocation flags cannot be
    // left out.
    E4XNodeList(KKgc::GC* gc, uint32_t capacity) : m_items(gc, capacity) { }
    KKgc::GCList<E4XNode> m_items;
};

// Differs from E4XNodeList in needing a destructor, since entries that die in the same sweep must
// be dropped before the list goes.
class E4XNamespaceList final : public KKgc::GCTraceableObject {
public:
    static E4XNamespaceList* create(KKgc::GC* gc, uint32_t capacity);
    ~E4XNamespaceList() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    KKgc::RCList<Namespace>& items() { return m_items; }
    const KKgc::RCList<Namespace>& items() const { return m_items; }

private:
    E4XNamespaceList(KKgc::GC* gc, uint32_t capacity) : m_items(gc, capacity) { }
    KKgc::RCList<Namespace> m_items;
};

} // namespace qorex
