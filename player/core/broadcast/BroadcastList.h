#pragma once
// The objects a broadcast reaches (frame events, activation, throttling):
// each held weakly and at most once, in the order they joined, so an object
// that is collected leaves by itself. The list keeps its traced block in
// root memory of the collector it was made on and must go before it.
// Main thread only.

#include "gc/containers/WeakRefList.h"
#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <type_traits>

namespace coreplayer {

class BroadcastList {
public:
    explicit BroadcastList(KKgc::GC* gc);
    BroadcastList(const BroadcastList&) = delete;
    BroadcastList& operator=(const BroadcastList&) = delete;

    // False when it was already listed.
    bool add(const void* object);
    // False when it was not listed.
    bool remove(const void* object);
    bool contains(const void* object) const;
    // Living members; collected ones are dropped first.
    uint32_t count();
    // The living members in order, into 'out' (a list of T*: a broadcast
    // walks a copy).
    template<class List> void snapshot(List& out)
    {
        using T = std::remove_pointer_t<decltype(out.get(0))>;
        m_held.list.removeCollected();
        out.ensureCapacity(out.length(), m_held.list.length());
        for (uint32_t i = 0; i < m_held.list.length(); ++i)
            out.add(static_cast<T*>(m_held.list.get(i)));
    }

private:
    struct Held {
        explicit Held(KKgc::GC* gc) : list(gc, 0) { }
        KKgc::WeakRefList<void> list;
    } m_held;
    KKgc::GCRoot m_root;
};

} // namespace coreplayer
