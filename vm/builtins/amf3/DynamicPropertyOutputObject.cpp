/*
 * Passes a script's property writes on to the serialiser bound to the object.
 */
#include "vm/builtins/amf3/DynamicPropertyOutputObject.h"

#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/core/classes/ClassClosure.h"

#include <new>

namespace qorex {

DynamicPropertyOutputObject* DynamicPropertyOutputObject::create(ClassClosure* cls, ObjectSerializer* stream)
{
    // The size is that of the derived class, so the block has room for m_stream before the
    // constructor runs in it.
    void* memory = OxmObject::allocate(cls->gc(), cls->ivtable(), sizeof(DynamicPropertyOutputObject));
    auto* object = new (memory) DynamicPropertyOutputObject(cls->ivtable(), cls->prototype());
    object->m_stream = stream;
    return object;
}

void DynamicPropertyOutputObject::writeDynamicProperty(String* name, Atom value)
{
    if (m_stream)
        m_stream->writeDynamicProperty(name, value);
}

} // namespace qorex
