#include "vm/core/functions/MethodClosure.h"

#include "gc/collector/GC.h"
#include "vm/core/functions/MethodClosureCache.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

using KKgc::GC;

namespace {
constexpr int32_t kMethodNotConstructor = 1064;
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
    argv[0] = static_cast<MethodClosure*>(self)->m_receiver;
    return self->getCallEnv()->invoke(argc, argv);
}

Atom MethodClosure::construct(int32_t, Atom*)
{
    toplevel()->throwTypeError(kMethodNotConstructor, callEnv()->method()->getMethodName());
}

bool MethodClosure::equals(const MethodClosure* other) const
{
    return other && other->callEnv() == callEnv() && other->m_receiver == m_receiver;
}

uintptr_t MethodClosure::hashCode() const
{
    return (m_receiver >> 3) | (uintptr_t(callEnv()) << 8);
}

} // namespace qorex
