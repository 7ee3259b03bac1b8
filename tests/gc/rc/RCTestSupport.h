#pragma once
// A counted test object with an id, whose destructor records itself in the
// current FinalizationLog, and helpers that make objects without leaving
// their addresses on the caller's stack.

#include "gc/barriers/RCPtr.h"
#include "gc/collector/RCObject.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <cstdint>
#include <functional>

namespace KKgc::test {

struct Counted : RCObject {
    explicit Counted(uint32_t objectId) : id(objectId) { }
    ~Counted() override
    {
        if (FinalizationLog* log = FinalizationLog::current())
            log->record(id);
        if (onDestroy)
            onDestroy(this);
    }
    uint32_t id;
    RCPtr<Counted> child;
    RCPtr<Counted> other;
    static inline void (*onDestroy)(Counted*) = nullptr;
};

inline Counted* newCounted(GC* gc, uint32_t id)
{
    return new (gc) Counted(id);
}

constexpr uintptr_t kHideKey = 0x5a5a5a5a5a5a5a5aull;

inline uintptr_t hide(const void* p) { return reinterpret_cast<uintptr_t>(p) ^ kHideKey; }
template<class T> T* reveal(uintptr_t hidden) { return reinterpret_cast<T*>(hidden ^ kHideKey); }

// Runs 'fn' in a frame of its own and scrubs the stack it used.
__attribute__((noinline)) inline uintptr_t runHidden(const std::function<uintptr_t()>& fn)
{
    uintptr_t result = fn();
    clearStackBelow();
    return result;
}

} // namespace KKgc::test
