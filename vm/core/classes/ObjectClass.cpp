/*
 * Bootstraps the class object whose prototype other classes fall back on, and answers Object(x)
 * and new Object(x). The constructor makes the prototype and then registers the class with its
 * toplevel; initClassDelegate must wait until Class has a prototype to offer. The static natives
 * pass the toplevel on to ObjectNatives.
 */
#include "vm/core/classes/ObjectClass.h"

#include "gc/collector/GCPageHeader.h"
#include "vm/core/natives/ObjectNatives.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

ObjectClass* ObjectClass::create(DispatchTable* cvtable)
{
    // Objects are plain: the factory installs the default procedure before construction.
    cvtable->ivtable()->setCreateInstance(&ClassClosure::defaultCreateInstance);
    void* memory = OxmObject::allocate(KKgc::pageHeaderOf(cvtable)->gc, cvtable, sizeof(ObjectClass));
    return new (memory) ObjectClass(cvtable);
}

// Objects are plain, whichever factory made the class.
ObjectClass::ObjectClass(DispatchTable* cvtable) : ClassClosure(cvtable, &ClassClosure::defaultCreateInstance)
{
    // The argument is evaluated while this class still has no prototype, so the new object gets a
    // null delegate and ends the prototype chain.
    setPrototype(newInstanceObject(this));
    toplevel()->setObjectClass(this);
}

void ObjectClass::initClassDelegate(ClassClosure* classClass) { setDelegate(classClass->prototype()); }

Atom ObjectClass::construct(int32_t argc, Atom* argv)
{
    if (argc >= 1 && !isNullOrUndefinedAtom(argv[1]))
        return argv[1];
    // Passes argc 0, so a null or undefined argument never reaches the initializer. argv still
    // needs room for the receiver, which constructWith writes to argv[0].
    return ClassClosure::construct(0, argv);
}

Atom ObjectClass::call(int32_t argc, Atom* argv)
{
    if (argc >= 1 && !isNullOrUndefinedAtom(argv[1]))
        return argv[1];
    return construct(0, argv);
}

bool ObjectClass::_hasOwnProperty(Atom o, String* name) { return ObjectNatives::hasOwnProperty(toplevel(), o, name); }

bool ObjectClass::_propertyIsEnumerable(Atom o, String* name)
{
    return ObjectNatives::propertyIsEnumerable(toplevel(), o, name);
}

void ObjectClass::_setPropertyIsEnumerable(Atom o, String* name, bool enumerable)
{
    ObjectNatives::setPropertyIsEnumerable(toplevel(), o, name, enumerable);
}

bool ObjectClass::_isPrototypeOf(Atom V, Atom O) { return ObjectNatives::isPrototypeOf(toplevel(), V, O); }

String* ObjectClass::_toString(Atom o) { return ObjectNatives::toString(toplevel(), o); }

} // namespace qorex
