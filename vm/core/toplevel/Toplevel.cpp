#include "vm/core/toplevel/Toplevel.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

using KKgc::GC;

namespace {
constexpr int32_t kNullReference = 1009;
constexpr int32_t kUndefinedReference = 1010;
} // namespace

Toplevel* Toplevel::create(BytecodeEnv* bytecodeEnv, BuiltinClassSource* source)
{
    GC* gc = KKgc::pageHeaderOf(bytecodeEnv)->gc;
    auto* toplevel = new (gc->alloc(sizeof(Toplevel), GC::kZero | GC::kContainsPointers | GC::kFinalize |
                                                          GC::kExactlyTraced)) Toplevel;
    GC::writeBarrier(gc, toplevel, &toplevel->m_bytecodeEnv, bytecodeEnv);
    BuiltinClassTable* classes = BuiltinClassTable::create(gc, bytecodeEnv->pool(), source);
    GC::writeBarrier(gc, toplevel, &toplevel->m_builtinClasses, classes);
    return toplevel;
}

bool Toplevel::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_bytecodeEnv);
    gc->markPointer(m_builtinClasses);
    gc->markPointer(m_objectClass);
    gc->markPointer(m_functionClass);
    return false;
}

OxmCore* Toplevel::core() const { return m_bytecodeEnv->core(); }
GC* Toplevel::gc() const { return KKgc::pageHeaderOf(this)->gc; }

ClassClosure* Toplevel::getBuiltinClass(BuiltinClassId id) { return m_builtinClasses->getClass(id); }

// Class objects are counted.
void Toplevel::setObjectClass(ClassClosure* c) { GC::writeBarrierRC(gc(), this, &m_objectClass, c); }
void Toplevel::setFunctionClass(ClassClosure* c) { GC::writeBarrierRC(gc(), this, &m_functionClass, c); }

Toplevel::~Toplevel()
{
    releaseCountedSlot(&m_objectClass);
    releaseCountedSlot(&m_functionClass);
}

OxmObject* Toplevel::toPrototype(Atom value)
{
    switch (atomTag(value)) {
    case AtomTag::kObject:
        if (isNullAtom(value))
            break;
        return atomPointer<OxmObject>(value)->delegate();
    case AtomTag::kString:
        if (isNullAtom(value))
            break;
        return getBuiltinClass(BuiltinClassId::String)->prototype();
    case AtomTag::kNamespace:
        if (isNullAtom(value))
            break;
        return getBuiltinClass(BuiltinClassId::Namespace)->prototype();
    case AtomTag::kBoolean:
        return getBuiltinClass(BuiltinClassId::Boolean)->prototype();
    case AtomTag::kInteger:
    case AtomTag::kDouble:
        return getBuiltinClass(BuiltinClassId::Number)->prototype();
    default:
        break;
    }
    throwTypeError(value == kUndefinedAtom ? kUndefinedReference : kNullReference);
}

Traits* Toplevel::toTraits(Atom value)
{
    switch (atomTag(value)) {
    case AtomTag::kObject:
        if (!isNullAtom(value))
            return atomPointer<OxmObject>(value)->traits();
        break;
    case AtomTag::kString:
        if (!isNullAtom(value))
            return builtinTraits(core(), BuiltinType::String);
        break;
    case AtomTag::kNamespace:
        if (!isNullAtom(value))
            return builtinTraits(core(), BuiltinType::Namespace);
        break;
    case AtomTag::kBoolean:
        return builtinTraits(core(), BuiltinType::Boolean);
    case AtomTag::kInteger:
    case AtomTag::kDouble:
        return builtinTraits(core(), BuiltinType::Number);
    default:
        break;
    }
    throwTypeError(value == kUndefinedAtom ? kUndefinedReference : kNullReference);
}

DomainEnv* Toplevel::currentDomainEnv() { return m_bytecodeEnv->domainEnv(); }

} // namespace qorex
