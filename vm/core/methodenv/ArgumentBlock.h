#pragma once
// An argument block of argc + 1 atoms (receiver first) on the collector's
// temporary stack, which it scans. Cleared before release: the released
// memory is still scanned and must not keep the arguments alive.

#include "gc/collector/GC.h"
#include "vm/core/atoms/Atom.h"

#include <algorithm>
#include <cstddef>

namespace qorex {

class ArgumentBlock {
public:
    ArgumentBlock(KKgc::GC* gc, int32_t argc) : m_gc(gc), m_count(size_t(argc) + 1)
    {
        m_argv = static_cast<Atom*>(gc->stackAlloc(m_count * sizeof(Atom), &m_mark));
    }
    ~ArgumentBlock()
    {
        std::fill_n(m_argv, m_count, Atom(0));
        m_gc->stackRelease(m_mark);
    }
    ArgumentBlock(const ArgumentBlock&) = delete;
    ArgumentBlock& operator=(const ArgumentBlock&) = delete;
    Atom* argv() const { return m_argv; }

private:
    KKgc::GC* m_gc;
    size_t m_count;
    void* m_mark = nullptr;
    Atom* m_argv;
};

} // namespace qorex
