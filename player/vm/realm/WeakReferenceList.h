#pragma once
// A list of collected objects held through their weak references (rooted,
// so the references themselves stay), each noted once. References whose
// referents were collected are dropped as the list grows.

#include "gc/barriers/GCWeakRef.h"
#include "gc/rooted/RootedPointerArray.h"

#include <cstdint>
#include <unordered_set>

namespace coreplayer {

class WeakReferenceList {
public:
    explicit WeakReferenceList(KKgc::GC* gc) : m_refs(gc) { }
    WeakReferenceList(const WeakReferenceList&) = delete;
    WeakReferenceList& operator=(const WeakReferenceList&) = delete;

    // Adds 'ref' unless null or already noted.
    void note(KKgc::GCWeakRef* ref);
    // Each referent still alive, in the order first noted. 'peek' reads
    // without the presweep rule (for use while the collector finalizes).
    template<class Visit> void forEach(Visit visit, bool peek = false) const
    {
        for (uint32_t i = 0; i < m_refs.count(); ++i) {
            const auto* ref = reinterpret_cast<const KKgc::GCWeakRef*>(m_refs.items()[i]);
            if (void* referent = peek ? ref->peek() : ref->get())
                visit(referent);
        }
    }

private:
    KKgc::RootedPointerArray m_refs;
    std::unordered_set<const KKgc::GCWeakRef*> m_noted;
    // The count at which the references of collected referents are dropped.
    uint32_t m_compactAt = 64;
};

} // namespace coreplayer
