#include "vm/builtins/amf3/ObjectInputObject.h"

#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

#include <new>

namespace qorex {

namespace {
} // namespace

ObjectInputObject* ObjectInputObject::create(ClassClosure* cls, ObjectDeserializer* stream)
{
    void* memory = OxmObject::allocate(cls->gc(), cls->ivtable(), sizeof(ObjectInputObject));
    auto* object = new (memory) ObjectInputObject(cls->ivtable(), cls->prototype());
    object->m_stream = stream;
    return object;
}

DataStreamBase* ObjectInputObject::streamBase() const { return m_stream; }

ObjectDeserializer& ObjectInputObject::in() const
{
    if (!m_stream)
        throwNoStream();
    return *m_stream;
}

DataInput& ObjectInputObject::dataInput() { return in(); }

void ObjectInputObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    if (!bytes)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("bytes"));
    if (length == 0)
        length = in().available();
    in().readBytes(bytes->array()->buffer(), offset, length);
}

String* ObjectInputObject::readMultiByte(uint32_t length, String* charSet)
{
    if (!charSet)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("charSet"));
    return in().readMultiByte(length, charSet);
}

uint32_t ObjectInputObject::get_bytesAvailable() { return in().available(); }
Atom ObjectInputObject::readObject() { return in().readAtom(); }

} // namespace qorex
