#pragma once
// The method closures already made for one method environment, by
// receiver. Keys and values are both held weakly: a receiver whose method
// was read as a closure stays collectable, and so does the closure.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

namespace KKgc { class GC; }

namespace qorex {

class MethodClosure;
class WeakKeyHashtable;

class MethodClosureCache final : public KKgc::GCTraceableObject {
public:
    static MethodClosureCache* create(KKgc::GC* gc);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The live closure made for 'receiver', or null.
    MethodClosure* find(Atom receiver);
    void add(Atom receiver, MethodClosure* closure);

private:
    MethodClosureCache() = default;
    WeakKeyHashtable* m_table = nullptr;
};

} // namespace qorex
