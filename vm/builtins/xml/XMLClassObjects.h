#pragma once
// Making the class objects of XML, XMLList and QName: each has a plain
// prototype made from the Object class, and makes its instances only
// through its own construct and conversions.

#include "gc/collector/GCPageHeader.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

template<class Class>
Class* makeXMLClassObject(DispatchTable* cvtable, ClassClosure* objectClass)
{
    KKgc::GC* gc = KKgc::pageHeaderOf(cvtable)->gc;
    auto* cls = new (OxmObject::allocate(gc, cvtable, sizeof(Class))) Class(cvtable);
    if (objectClass)
        cls->setPrototype(ClassClosure::newInstanceObject(objectClass));
    return cls;
}

} // namespace qorex
