/*
 * Creates the class object and, through createInstance, its instances. The constructor marks the
 * instance type when its traits are available; a type still unmarked then is marked by the
 * DictionaryObject constructor.
 */
#include "vm/builtins/dictionary/DictionaryClass.h"

#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

DictionaryClass* DictionaryClass::create(KKgc::GC* gc, DispatchTable* cvtable)
{
    return new (allocate(gc, cvtable, sizeof(DictionaryClass))) DictionaryClass(cvtable);
}

DictionaryClass::DictionaryClass(DispatchTable* cvtable) : ClassClosure(cvtable, &createInstance)
{
    if (DispatchTable* instances = ivtable(); instances && instances->traits())
        instances->traits()->setDictionary();
}

OxmObject* DictionaryClass::createInstance(ClassClosure* cls)
{
    return DictionaryObject::create(cls->gc(), cls->ivtable(), cls->prototype());
}

} // namespace qorex
