#pragma once
// zolvo.utils::ObjectOutput: the IDataOutput a class's writeExternal
// writes to; every member forwards to the AMF3 writer of the enclosing
// value, so writeObject shares its reference tables.

#include "vm/builtins/amf3/ObjectStreamObject.h"
#include "vm/builtins/bytes/DataStreamNatives.h"

namespace qorex {

class ByteArrayObject;
class ClassClosure;
class ObjectSerializer;

class ObjectOutputObject final : public ObjectStreamObject, public DataOutputNatives<ObjectOutputObject> {
public:
    static ObjectOutputObject* create(ClassClosure* cls, ObjectSerializer* stream);
    using ObjectStreamObject::ObjectStreamObject;

    ObjectSerializer* stream() const { return m_stream; }
    void setStream(ObjectSerializer* stream) { m_stream = stream; }

    // The fixed-width writes come from DataOutputNatives.
    void writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeObject(Atom object);

private:
    friend class DataOutputNatives<ObjectOutputObject>;
    DataOutput& dataOutput();
    DataStreamBase* streamBase() const override;
    ObjectSerializer& out() const;

    ObjectSerializer* m_stream = nullptr;   // on the native stack, not collected
};

} // namespace qorex
