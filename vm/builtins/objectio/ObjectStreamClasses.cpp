/*
 * Defines the class objects for the object input, object output and dynamic property output types.
 * Each create function allocates through newClassObject, and each constructor gives ClassClosure
 * the createInstance function of its matching object type.
 */
#include "vm/builtins/objectio/ObjectStreamClasses.h"

#include "vm/builtins/classobjects/NewClassObject.h"
#include "vm/builtins/objectio/DynamicPropertyOutputObject.h"
#include "vm/builtins/objectio/ObjectInputObject.h"
#include "vm/builtins/objectio/ObjectOutputObject.h"

namespace qorex {

ObjectInputClass* ObjectInputClass::create(DispatchTable* cvtable) { return newClassObject<ObjectInputClass>(cvtable); }
// This pointer ties the script class to its C++ object type, so it must name the type whose native
// members the class exposes.
ObjectInputClass::ObjectInputClass(DispatchTable* cvtable) : ClassClosure(cvtable, &ObjectInputObject::createInstance) { }

ObjectOutputClass* ObjectOutputClass::create(DispatchTable* cvtable) { return newClassObject<ObjectOutputClass>(cvtable); }
ObjectOutputClass::ObjectOutputClass(DispatchTable* cvtable) : ClassClosure(cvtable, &ObjectOutputObject::createInstance) { }

DynamicPropertyOutputClass* DynamicPropertyOutputClass::create(DispatchTable* cvtable)
{
    return newClassObject<DynamicPropertyOutputClass>(cvtable);
}
DynamicPropertyOutputClass::DynamicPropertyOutputClass(DispatchTable* cvtable)
    : ClassClosure(cvtable, &DynamicPropertyOutputObject::createInstance)
{
}

} // namespace qorex
