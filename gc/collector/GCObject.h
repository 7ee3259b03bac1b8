#pragma once
// Base classes of collected objects that the collector calls into. Their
// virtual tables are laid out so that the destructor is the first virtual
// operation and gcTrace the third (after the deleting destructor).
//
// An object allocated with GC::kFinalize must derive from GCFinalizedObject;
// one allocated with GC::kExactlyTraced from GCTraceableObject. Destructors
// run when the object is swept or freed explicitly and never throw.

#include <cstddef>
#include <cstdint>
#include <new>

namespace KKgc {

class GC;

class GCFinalizedObject {
public:
    GCFinalizedObject() = default;
    GCFinalizedObject(const GCFinalizedObject&) = delete;
    GCFinalizedObject& operator=(const GCFinalizedObject&) = delete;
    virtual ~GCFinalizedObject() = default;

    // Placement on a collector: new (gc, flags) T(...).
    static void* operator new(size_t size, GC* gc, uint32_t flags, uint32_t kindIndex = 0);
    // Construction in memory from GC::alloc or GC::allocExtra (trailing arrays).
    static void* operator new(size_t, void* memory) { return memory; }
    static void operator delete(void*, void*) { }
    // Matching placement delete (a throwing constructor): frees the memory.
    static void operator delete(void* object, GC* gc, uint32_t flags, uint32_t kindIndex);
    // The deleting destructor frees explicitly through the object's allocator.
    static void operator delete(void* object);
};

class GCTraceableObject : public GCFinalizedObject {
public:
    // Marks every collected pointer the object holds (GC::markPointer). A
    // large object may trace in steps: return true while more remains; the
    // collector calls again with cursor + 1.
    virtual bool gcTrace(GC* gc, size_t cursor) = 0;
};

// An object whose tracer's steps each cover a fixed part of it (a large
// array traced a slice at a time): while it is large and marked, a store
// through GC::writeBarrier has only the slot stored into marked again (or,
// after many stores into one step, that step traced again), not the whole
// object.
class GCSteppedObject : public GCTraceableObject {
public:
    GCSteppedObject();
    // The cursor of the gcTrace step that marks the pointer at byte 'offset'
    // from the object's start.
    virtual size_t gcTraceStepOf(size_t offset) const = 0;
    // Marks what the slot at byte 'offset' holds now; by default the step
    // holding it is traced again.
    virtual void gcTraceSlot(GC* gc, size_t offset) { (void)gcTrace(gc, gcTraceStepOf(offset)); }
};

} // namespace KKgc
