// The procedures that make bare instances of a class.

#include "vm/core/classes/ClassClosure.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

namespace {

// The second flag byte of an instance type's native class entry.
constexpr uint16_t kRestrictedInheritanceFlags = 0x00FF;

} // namespace

OxmObject* ClassClosure::defaultCreateInstance(ClassClosure* cls)
{
    DispatchTable* iv = cls->ivtable();
    return new (OxmObject::allocate(cls->gc(), iv, sizeof(OxmObject))) OxmObject(iv, cls->prototype());
}

// Goes straight to the default procedure, whatever the table's creation field or
// m_createInstanceProc holds, and runs no initializer. Making a prototype this way therefore does
// not use up the first-instance step.
OxmObject* ClassClosure::newInstanceObject(ClassClosure* cls) { return defaultCreateInstance(cls); }

OxmObject* ClassClosure::firstInstanceProc(ClassClosure* cls)
{
    OxmCore* core = cls->core();
    if (!cls->prototype() && core->hasHooks()) {
        if (ClassClosure* objectClass = core->hooks().objectClassOf(cls->toplevel()))
            cls->setPrototype(objectClass->prototype());
    }
    // Comes after setPrototype, which puts firstInstanceProc back when handed a null prototype.
    // From here on construct calls the class's own procedure directly.
    cls->ivtable()->setCreateInstance(cls->m_createInstanceProc);
    return cls->m_createInstanceProc(cls);
}

OxmObject* ClassClosure::cannotInstantiate(ClassClosure* cls) { cls->throwCantInstantiateError(); }

OxmObject* ClassClosure::corruptCreateInstance(ClassClosure* cls)
{
    cls->core()->errors().throwErrorV(BuiltinClassId::TypeError, kCorruptData);
}

CreateInstanceProc ClassClosure::chooseCreateInstanceProc(DispatchTable* ivtable, CreateInstanceProc proposed)
{
    // A table without a type keeps what was proposed.
    if (!ivtable || !ivtable->traits())
        return proposed;
    // A base that restricts inheritance, from another block.
    Traits* itraits = ivtable->traits();
    // Only the low byte of the flags counts: 0x0001 & 0x00FF is 1 and restricts, while 0x0100 &
    // 0x00FF is 0 and does not. A base in the same pool is accepted either way.
    Traits* base = itraits->base();
    if (base && (base->nativeFlags() & kRestrictedInheritanceFlags) && base->pool() != itraits->pool())
        return &cannotInstantiate;
    return proposed;
}

CreateInstanceProc ClassClosure::inheritedCreateInstanceProc(DispatchTable* cvtable, ClassClosure* baseClass)
{
    DispatchTable* iv = cvtable->ivtable();
    if (iv && iv->base()) {
        // The instance type has a base, so the base's class object must be supplied. The class
        // being made does not exist yet, so the error goes through the active core.
        if (!baseClass)
            OxmCore::getActiveCore()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
        // Takes the base's own procedure, not its table's creation field, which may still hold
        // firstInstanceProc.
        return chooseCreateInstanceProc(iv, baseClass->createInstanceProc());
    }
    return &defaultCreateInstance;
}

} // namespace qorex
