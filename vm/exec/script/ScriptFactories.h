#pragma once
// The class and instance factories the generated class table names. A
// native class object has a constructor (DispatchTable* cvtable,
// CreateInstanceProc createInstance); a native instance class one
// (DispatchTable* ivtable, OxmObject* delegate).

#include "vm/core/classes/NewClassObject.h"

#include <type_traits>

namespace qorex::script {

template<class XObject> OxmObject* createInstance(ClassClosure* cls)
{
    DispatchTable* ivtable = cls->ivtable();
    void* memory = OxmObject::allocate(cls->gc(), ivtable, sizeof(XObject));
    return new (memory) XObject(ivtable, cls->prototype());
}

// A class whose own construct makes its instances may name an instance class
// the factory cannot make (no (ivtable, delegate) constructor): it refuses.
template<class XObject> constexpr CreateInstanceProc instanceFactory()
{
    if constexpr (std::is_constructible_v<XObject, DispatchTable*, OxmObject*>)
        return &createInstance<XObject>;
    else
        return &ClassClosure::cannotInstantiate;
}

// 'createInstance' null: the instances are plain objects of the class's type.
// A class object without a (cvtable, createInstance) constructor takes its
// procedure from the instance table; one that makes its own prototype keeps it.
template<class XClass> ClassClosure* createClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
{
    if constexpr (std::is_constructible_v<XClass, DispatchTable*, CreateInstanceProc>) {
        if (createInstance)
            return newClassObject<XClass>(cvtable, createInstance);
    }
    return newClassObject<XClass>(cvtable);
}

} // namespace qorex::script
