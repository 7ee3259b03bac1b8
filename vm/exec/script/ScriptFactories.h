#pragma once
// The class and instance factories the generated class table names. A
// native class object has a constructor (DispatchTable* cvtable,
// CreateInstanceProc createInstance); a native instance class one
// (DispatchTable* ivtable, OxmObject* delegate).

#include "gc/collector/GCPageHeader.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::script {

template<class XObject> OxmObject* createInstance(ClassClosure* cls)
{
    DispatchTable* ivtable = cls->ivtable();
    void* memory = OxmObject::allocate(cls->gc(), ivtable, sizeof(XObject));
    return new (memory) XObject(ivtable, cls->prototype());
}

// 'createInstance' null: the instances are plain objects of the class's type.
// A class object whose constructor made its own prototype keeps it.
template<class XClass> ClassClosure* createClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
{
    void* memory = OxmObject::allocate(KKgc::pageHeaderOf(cvtable)->gc, cvtable, sizeof(XClass));
    auto* cls = createInstance ? new (memory) XClass(cvtable, createInstance) : new (memory) XClass(cvtable);
    ClassClosure* objectClass = cvtable->toplevel()->objectClass();
    if (objectClass && !cls->prototype())
        cls->createVanillaPrototype(objectClass);
    return cls;
}

} // namespace qorex::script
