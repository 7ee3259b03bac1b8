#include "vm/core/functions/MethodClosure.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/MethodClosureCache.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

using KKgc::GC;

namespace {
} // namespace

MethodClosure* MethodClosure::create(ClassClosure* methodClosureClass, MethodEnv* env, Atom receiver)
{
    MethodClosureCache* cache = env->getMethodClosureTable();
    if (MethodClosure* cached = cache->find(receiver))
        return cached;
    DispatchTable* vtable = methodClosureClass->ivtable();
    GC* gc = methodClosureClass->gc();
    auto* closure = new (OxmObject::allocate(gc, vtable, sizeof(MethodClosure))) MethodClosure(vtable, env, receiver);
    closure->setPrototype(methodClosureClass->prototype());
    closure->setDelegate(methodClosureClass->prototype());
    cache->add(receiver, closure);
    return closure;
}

MethodClosure::MethodClosure(DispatchTable* vtable, MethodEnv* env, Atom receiver)
    : FunctionObject(vtable, env)
{
    setCallProc(&closureCall);
    OxmCore::atomWriteBarrierInit(gc(), this, &m_receiver, receiver);
}

MethodClosure::~MethodClosure() { ScopeChain::releaseAtomsOfDyingObject(&m_receiver, 1); }

bool MethodClosure::gcTrace(GC* gc, size_t cursor)
{
    bool more = FunctionObject::gcTrace(gc, cursor);
    if (cursor == 0)
        gc->markAtom(m_receiver);
    return more;
}

Atom MethodClosure::closureCall(FunctionObject* self, int32_t argc, Atom* argv)
{
    MethodEnv* env = self->getCallEnv();
    argv[0] = self->coerceReceiver(argv[0]);
    // A weak closure whose environment or receiver has gone runs nothing.
    if (!env || !static_cast<MethodClosure*>(self)->isLive())
        return kUndefinedAtom;
    return env->invoke(argc, argv);
}

MethodClosure* MethodClosure::weaken()
{
    if (!isObjectAtom(m_receiver))
        return this;
    return WeakMethodClosure::create(this);
}

WeakMethodClosure* WeakMethodClosure::create(const MethodClosure* strong)
{
    DispatchTable* vtable = strong->vtable();
    auto* closure = new (OxmObject::allocate(strong->gc(), vtable, sizeof(WeakMethodClosure)))
        WeakMethodClosure(vtable, strong->getCallEnv(), atomPointer<OxmObject>(strong->receiverAtom()));
    closure->setPrototype(strong->prototype());
    closure->setDelegate(strong->delegate());
    return closure;
}

WeakMethodClosure::WeakMethodClosure(DispatchTable* vtable, MethodEnv* env, OxmObject* receiver)
    : MethodClosure(vtable, env, kNullObjectAtom)
{
    GC* g = gc();
    GC::writeBarrier(g, this, &m_env, g->getWeakRef(env));
    GC::writeBarrier(g, this, &m_receiverRef, g->getWeakRef(receiver));
    clearCallEnv();
}

bool WeakMethodClosure::gcTrace(GC* gc, size_t cursor)
{
    bool more = MethodClosure::gcTrace(gc, cursor);
    if (cursor == 0) {
        gc->markPointer(m_env);
        gc->markPointer(m_receiverRef);
    }
    return more;
}

MethodEnv* WeakMethodClosure::getCallEnv() const { return m_env->get<MethodEnv>(); }
bool WeakMethodClosure::isLive() const { return m_receiverRef->get() != nullptr; }

Atom WeakMethodClosure::receiverAtom() const
{
    auto* receiver = m_receiverRef->get<OxmObject>();
    return receiver ? receiver->atom() : kNullObjectAtom;
}

Atom MethodClosure::construct(int32_t, Atom*)
{
    MethodEnv* env = getCallEnv();
    toplevel()->throwTypeError(kMethodNotConstructor, env ? env->method()->getMethodName() : nullptr);
}

bool MethodClosure::equals(const MethodClosure* other) const
{
    return other && other->getCallEnv() == getCallEnv() && other->receiverAtom() == receiverAtom();
}

uintptr_t MethodClosure::hashCode() const
{
    return (receiverAtom() >> 3) | (uintptr_t(getCallEnv()) << 8);
}

} // namespace qorex
