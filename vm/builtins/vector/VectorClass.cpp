/*
 * Turns an element class into the vector class for it. Script reaches this through applyTypeArgs,
 * which checks the argument, and C++ callers through newVector; both end in getTypedVectorClass.
 * That method picks a built-in class, then one remembered by the element type's domain, and only
 * then has makeAppliedClass build a new one. The class object itself cannot be constructed.
 */
#include "vm/builtins/vector/VectorClass.h"

#include "gc/collector/GC.h"
#include "vm/builtins/vector/AppliedVectorTypes.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/core/classes/NewClassObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/AppliedTypes.h"
#include "vm/core/traits/Traits.h"

#include <new>

namespace qorex {

VectorClass* VectorClass::create(DispatchTable* cvtable)
{
    return newBuiltinClassObject<VectorClass>(cvtable);
}

VectorClass::VectorClass(DispatchTable* cvtable) : ClassClosure(cvtable, &ClassClosure::corruptCreateInstance) { }

Atom VectorClass::construct(int32_t, Atom*)
{
    // Throws whatever the arguments are, since an element type has to be applied first.
    core()->errors().throwErrorV(BuiltinClassId::TypeError, kNotAConstructor);
}

Atom VectorClass::applyTypeArgs(int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    // Exactly one type argument.
    if (argc != 1)
        c->errors().throwErrorV(BuiltinClassId::TypeError, kTypeArgumentCount, traits()->instanceTraits()
                           ? traits()->instanceTraits()->fullName() : c->strings().internConstantString("Vector"),
                       c->strings().internInt(1), c->strings().internInt(argc));
    // Null and undefined mean *; anything else must be a class.
    Atom argument = argv[1];
    ClassClosure* elementClass = nullptr;
    // elementClass stays null for *, which getTypedVectorClass maps to the built-in object vector
    // class.
    if (!isNullOrUndefinedAtom(argument)) {
        OxmObject* object = isObjectAtom(argument) ? atomPointer<OxmObject>(argument) : nullptr;
        elementClass = object ? object->asClassClosure() : nullptr;
        // A class without an instance table or traits has no element type to build on, so it is
        // refused along with values that are no class.
        if (!elementClass || !elementClass->ivtable() || !elementClass->ivtable()->traits())
            c->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    }
    return getTypedVectorClass(elementClass)->atom();
}

ClassClosure* VectorClass::getTypedVectorClass(ClassClosure* elementClass)
{
    Toplevel* t = toplevel();
    // * and the three numeric types have built-in vector classes.
    if (!elementClass)
        return t->getBuiltinClass(BuiltinClassId::VectorObject);
    // Matching is by identity with this toplevel's own built-in classes, not by name.
    for (auto [element, vector] : {std::pair{BuiltinClassId::Int, BuiltinClassId::VectorInt},
                                   std::pair{BuiltinClassId::Uint, BuiltinClassId::VectorUint},
                                   std::pair{BuiltinClassId::Number, BuiltinClassId::VectorDouble}}) {
        if (elementClass == t->getBuiltinClass(element))
            return t->getBuiltinClass(vector);
    }
    // Checked again because newVector comes here without passing through applyTypeArgs.
    Traits* elementType = elementClass->ivtable() ? elementClass->ivtable()->traits() : nullptr;
    if (!elementType)
        core()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    // Any other class: the vector class its domain made before, or a new one kept there.
    auto* domain = dynamic_cast<Domain*>(elementType->pool()->domain());
    if (domain) {
        // Reuse keeps the vector class unique within the domain: applying the same element class
        // twice gives the same object. If the pool's domain is not a Domain, nothing is remembered
        // and each call makes another class.
        if (ClassClosure* cached = domain->getParameterizedType(elementClass))
            return cached;
    }
    ClassClosure* applied = makeAppliedClass(elementClass, elementType);
    if (domain)
        domain->addParameterizedType(elementClass, applied);
    return applied;
}

ClassClosure* VectorClass::makeAppliedClass(ClassClosure*, Traits* elementType)
{
    Toplevel* t = toplevel();
    ClassClosure* any = t->getBuiltinClass(BuiltinClassId::VectorObject);
    // The new table is derived from that of the object vector class, with the element type and its
    // printed name added.
    DispatchTable* cvtable = newAppliedVectorClassTable(any->vtable(), elementType, typeName(core(), elementType));
    // Applied classes take the prototype of the object vector class, so they share what is defined
    // on it. The element type given here is what their vectors coerce values to.
    ObjectVectorClass* cls = ObjectVectorClass::create(gc(), cvtable, any->prototype(), elementType);
    ClassClosure* classClass = t->getBuiltinClass(BuiltinClassId::Class);
    // The class object delegates to the prototype of Class, or to nothing when that built-in is
    // null.
    cls->setDelegate(classClass ? classClass->prototype() : nullptr);
    return cls;
}

OxmObject* VectorClass::newVector(ClassClosure* elementClass, uint32_t length)
{
    ClassClosure* cls = getTypedVectorClass(elementClass);
    // Slot 0 is the receiver and is not counted: a length of 5 is passed as the class and 5, with
    // an argument count of 1.
    Atom argv[2] = {cls->atom(), core()->uintToAtom(length)};
    return atomPointer<OxmObject>(cls->construct(1, argv));
}

String* VectorClass::typeName(OxmCore* core, Traits* elementType) { return appliedVectorTypeName(core, elementType); }

} // namespace qorex
