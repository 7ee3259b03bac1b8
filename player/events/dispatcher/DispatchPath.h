#pragma once
// The propagation path of one dispatch: weak references to display nodes,
// element 0 the target's node, each further element the parent of the one
// before. Made on the stack for one dispatch; its traced block is only
// allocated when the first node joins, so a dispatch that finds nobody
// listening on a plain dispatcher allocates nothing.

#include "gc/containers/WeakRefList.h"

#include <cstdint>
#include <optional>

namespace coreplayer {

class SObject;

class DispatchPath {
public:
    static constexpr uint32_t kInitialCapacity = 32;

    explicit DispatchPath(KKgc::GC* gc) : m_gc(gc) { }
    DispatchPath(const DispatchPath&) = delete;
    DispatchPath& operator=(const DispatchPath&) = delete;

    uint32_t length() const { return m_nodes ? m_nodes->length() : 0; }
    bool empty() const { return length() == 0; }
    // The node, or null once it has been collected.
    SObject* at(uint32_t index) const { return m_nodes->get(index); }
    SObject* last() const { return at(length() - 1); }
    void append(SObject* node)
    {
        if (!m_nodes)
            m_nodes.emplace(m_gc, kInitialCapacity);
        m_nodes->add(node);
    }
    void clear()
    {
        if (m_nodes)
            m_nodes->clear();
    }

private:
    KKgc::GC* m_gc;
    std::optional<KKgc::WeakRefList<SObject>> m_nodes;
};

} // namespace coreplayer
