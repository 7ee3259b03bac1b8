#pragma once
// The nodes of an XML value as one array on the collector's temporary
// stack (scanned, so the nodes stay alive), for the node operations that
// take several nodes at once. Cleared and released by the destructor.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class E4XNode;

class XMLNodeSpan {
public:
    // An XMLList's nodes, or an XML value's one node; nothing for other values.
    XMLNodeSpan(KKgc::GC* gc, Atom value);
    ~XMLNodeSpan();
    XMLNodeSpan(const XMLNodeSpan&) = delete;
    XMLNodeSpan& operator=(const XMLNodeSpan&) = delete;

    E4XNode* const* nodes() const { return m_nodes; }
    uint32_t count() const { return m_count; }

private:
    KKgc::GC* m_gc;
    E4XNode** m_nodes = nullptr;
    uint32_t m_count = 0;
    void* m_mark = nullptr;
};

} // namespace qorex
