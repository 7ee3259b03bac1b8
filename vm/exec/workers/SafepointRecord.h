#pragma once
// The record through which a thread can be stopped. One per participating
// thread and nesting level; it lives on that thread's stack. 'blocked' and
// 'stackTop' are written with full barriers around them, so a stopper that
// reads blocked == 1 also sees the stack top of the register flush.
// 'blocked' goes back to 0 only while the owning list's monitor is held.

#include "vm/core/frames/InterruptReason.h"

#include <atomic>
#include <cstdint>

namespace qorex {

class WaiterList;

struct SafepointRecord {
    std::atomic<int32_t> blocked { 0 };
    // The register flush made before parking: the top of the stack to scan.
    std::atomic<void*> stackTop { nullptr };
    // The thread's record before this one was registered, or null.
    SafepointRecord* enclosing = nullptr;
    // Links in 'owner', changed under its monitor.
    SafepointRecord* previous = nullptr;
    SafepointRecord* next = nullptr;
    WaiterList* owner = nullptr;
    // The interrupt word of the thread's VM core; null for a thread without one.
    InterruptWord* interruptWord = nullptr;
    // Identity of the thread's VM: a stopper does not stop records of its own.
    uintptr_t ownerKey = 0;

    bool isBlocked() const { return blocked.load(std::memory_order_seq_cst) == 1; }
};

} // namespace qorex
