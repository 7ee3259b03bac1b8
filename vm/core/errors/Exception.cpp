#include "vm/core/errors/Exception.h"

#include "gc/barriers/AtomBarriers.h"
#include "gc/collector/GC.h"

#include <new>

namespace qorex {

Exception* Exception::create(KKgc::GC* gc, Atom value, StackTrace* trace)
{
    void* memory = gc->alloc(sizeof(Exception), KKgc::GC::kZero | KKgc::GC::kContainsPointers);
    auto* e = new (memory) Exception();
    KKgc::atomWriteBarrierInit(gc, e, &e->m_atom, value);
    KKgc::GC::writeBarrier(gc, e, &e->m_stackTrace, trace);
    return e;
}

void Exception::recordError(KKgc::GC* gc, BuiltinClassId errorClass, int32_t id, String* a1, String* a2, String* a3)
{
    m_errorClassId = int32_t(errorClass);
    m_errorId = id;
    String* args[3] = { a1, a2, a3 };
    for (int i = 0; i < 3; ++i)
        KKgc::GC::writeBarrierRC(gc, this, &m_errorArguments[i], args[i]);
}

} // namespace qorex
