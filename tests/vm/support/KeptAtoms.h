#pragma once
// Atoms a test makes ahead of the calls that use them, held in root memory
// for the test's life. A std::vector of atoms lives in heap memory the
// collector does not scan, so where work runs on every allocation (the
// greedy mode) its atoms could be collected between their making and their
// use whenever no stack copy happens to survive.

#include "gc/collector/GC.h"
#include "vm/core/atoms/Atom.h"

#include <algorithm>
#include <cstddef>

namespace qorex::test {

class KeptAtoms {
public:
    explicit KeptAtoms(KKgc::GC* gc, size_t capacity = 1024)
        : m_gc(gc), m_slots(static_cast<Atom*>(gc->allocRootMemory(capacity * sizeof(Atom)))), m_capacity(capacity)
    {
    }
    ~KeptAtoms() { m_gc->freeRootMemory(m_slots); }
    KeptAtoms(const KeptAtoms&) = delete;
    KeptAtoms& operator=(const KeptAtoms&) = delete;

    // 'atom' stays on the caller's stack while a full block is replaced by
    // one twice its size.
    Atom keep(Atom atom)
    {
        if (m_count == m_capacity) {
            auto* grown = static_cast<Atom*>(m_gc->allocRootMemory(2 * m_capacity * sizeof(Atom)));
            std::copy_n(m_slots, m_count, grown);
            m_gc->freeRootMemory(m_slots);
            m_slots = grown;
            m_capacity *= 2;
        }
        m_slots[m_count++] = atom;
        return atom;
    }

private:
    KKgc::GC* m_gc;
    Atom* m_slots;
    size_t m_capacity;
    size_t m_count = 0;
};

} // namespace qorex::test
