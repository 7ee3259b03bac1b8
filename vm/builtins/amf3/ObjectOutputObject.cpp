#include "vm/builtins/amf3/ObjectOutputObject.h"

#include "vm/builtins/amf3/ObjectSerializer.h"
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

ObjectOutputObject* ObjectOutputObject::create(ClassClosure* cls, ObjectSerializer* stream)
{
    void* memory = OxmObject::allocate(cls->gc(), cls->ivtable(), sizeof(ObjectOutputObject));
    auto* object = new (memory) ObjectOutputObject(cls->ivtable(), cls->prototype());
    object->m_stream = stream;
    return object;
}

DataStreamBase* ObjectOutputObject::streamBase() const { return m_stream; }

ObjectSerializer& ObjectOutputObject::out() const
{
    if (!m_stream)
        throwNoStream();
    return *m_stream;
}

DataOutput& ObjectOutputObject::dataOutput() { return out(); }

void ObjectOutputObject::writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    if (!bytes)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("bytes"));
    ByteArrayBuffer& source = bytes->array()->buffer();
    if (length == 0)
        length = offset < source.getLength() ? source.getLength() - offset : 0;
    out().writeBytes(source, offset, length);
}

void ObjectOutputObject::writeMultiByte(String* value, String* charSet)
{
    if (!value)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("value"));
    if (!charSet)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("charSet"));
    out().writeMultiByte(value, charSet);
}

void ObjectOutputObject::writeUTF(String* value)
{
    if (!value)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("value"));
    out().writeUTF(value);
}

void ObjectOutputObject::writeUTFBytes(String* value)
{
    if (!value)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("value"));
    out().writeUTFBytes(value);
}

void ObjectOutputObject::writeObject(Atom object) { out().writeAtom(object); }

} // namespace qorex
