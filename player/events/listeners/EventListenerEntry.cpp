/*
 * Makes, traces and resolves a single listener registration. create() picks one of three ways to
 * hold the function and fills either the function atom or the weak reference, leaving the other
 * null. resolve() undoes that choice, and matches() builds on it, so a dead entry matches nothing.
 */
#include "player/events/listeners/EventListenerEntry.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;

MethodClosure* boundMethodOf(FunctionObject* f) { return static_cast<MethodClosure*>(f->isMethodClosure()); }

} // namespace

// A bound method uses its closure's own hash, since matches() compares such closures with equals()
// and not by address. A plain function uses its address without the low three bits, so 0x1000
// gives 0x200.
uintptr_t EventListenerEntry::hashOf(FunctionObject* listener)
{
    if (MethodClosure* bound = boundMethodOf(listener))
        return bound->hashCode();
    return reinterpret_cast<uintptr_t>(listener) >> 3;
}

EventListenerEntry* EventListenerEntry::create(KKgc::GC* gc, FunctionObject* listener, bool weak, PlayerCodeContext* context)
{
    MethodClosure* bound = boundMethodOf(listener);
    // Being a bound method outranks 'weak': such an entry stays BoundMethod, and 'weak' only swaps
    // in the weakened closure below.
    Hold hold = bound ? Hold::BoundMethod : weak ? Hold::WeakFunction : Hold::Function;
    auto* entry = new (gc, kAllocFlags) EventListenerEntry(hold, hashOf(listener));
    KKgc::GC::writeBarrier(gc, entry, &entry->m_context, context);
    if (hold == Hold::WeakFunction) {
        KKgc::GC::writeBarrier(gc, entry, &entry->m_weak, gc->getWeakRef(listener));
        return entry;
    }
    FunctionObject* held = bound && weak ? bound->weaken() : listener;
    OxmCore::atomWriteBarrier(gc, entry, &entry->m_function, held->atom());
    return entry;
}

EventListenerEntry::~EventListenerEntry()
{
    releaseAtomSlot(&m_function);   // the function may die in the same sweep
    m_weak = nullptr;
    m_context = nullptr;
}

bool EventListenerEntry::gcTrace(KKgc::GC* gc, size_t)
{
    // All three are marked whatever the hold, as the slot not in use stays null.
    gc->markAtom(m_function);
    gc->markPointer(m_weak);
    gc->markPointer(m_context);
    return false;
}

FunctionObject* EventListenerEntry::resolve() const
{
    if (m_hold == Hold::WeakFunction)
        return m_weak->get<FunctionObject>();
    auto* f = atomPointer<FunctionObject>(m_function);
    // The weak closure itself is held strongly, so it can outlast its receiver; the closure has to
    // be asked whether it is still live.
    if (m_hold == Hold::BoundMethod) {
        MethodClosure* bound = boundMethodOf(f);
        if (!bound->isLive() || !bound->getCallEnv())
            return nullptr;
    }
    return f;
}

bool EventListenerEntry::matches(FunctionObject* listener) const
{
    FunctionObject* own = resolve();
    if (!own)
        return false;
    // A plain function has no bound method, so it never matches this kind of entry.
    if (m_hold == Hold::BoundMethod) {
        MethodClosure* other = boundMethodOf(listener);
        return other && boundMethodOf(own)->equals(other);
    }
    return own == listener;
}

ScriptMovie* EventListenerEntry::movie() const { return m_context ? m_context->movie() : nullptr; }

} // namespace coreplayer
