#pragma once
// One registration of a listener: how its function is held, the code
// context of the code that registered it (its movie and security realm) and
// the identity hash of the function, taken when the entry is made so that
// it outlives a weakly held function. A collected, exactly traced object.
//
// Holds: a plain function counted; a bound method counted (registered
// weakly, the method's weak closure, which keeps its receiver only through
// a weak reference); a plain function registered weakly, its weak
// reference. An entry whose function no longer resolves is dead.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc {
class GC;
class GCWeakRef;
}

namespace qorex {
class FunctionObject;
}

namespace coreplayer {

class PlayerCodeContext;
class ScriptMovie;

class EventListenerEntry final : public KKgc::GCTraceableObject {
public:
    enum class Hold : uint8_t { Function = 1, BoundMethod = 2, WeakFunction = 7 };

    // 'listener' is a function; 'weak' is addEventListener's useWeakReference.
    static EventListenerEntry* create(KKgc::GC* gc, qorex::FunctionObject* listener, bool weak, PlayerCodeContext* context);
    ~EventListenerEntry() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Hold hold() const { return m_hold; }
    // The function to call, or null once it (or a weak closure's receiver) was collected.
    qorex::FunctionObject* resolve() const;
    // The same listener: the same method bound to the same receiver, else the same function.
    bool matches(qorex::FunctionObject* listener) const;
    uintptr_t hash() const { return m_hash; }
    static uintptr_t hashOf(qorex::FunctionObject* listener);

    PlayerCodeContext* codeContext() const { return m_context; }
    ScriptMovie* movie() const;

private:
    EventListenerEntry(Hold hold, uintptr_t hash) : m_hash(hash), m_hold(hold) { }

    qorex::Atom m_function = qorex::kNullObjectAtom;   // counted; Function and BoundMethod
    KKgc::GCWeakRef* m_weak = nullptr;                   // WeakFunction
    PlayerCodeContext* m_context = nullptr;
    uintptr_t m_hash;
    Hold m_hold;
};

} // namespace coreplayer
