#pragma once
// zolvo.utils::ObjectInput: the IDataInput a class's readExternal reads
// from; every member forwards to the AMF3 reader of the enclosing value,
// so readObject resolves references against what it has read.

#include "vm/builtins/amf3/ObjectStreamObject.h"
#include "vm/builtins/bytes/DataStreamNatives.h"

namespace qorex {

class ByteArrayObject;
class ClassClosure;
class ObjectDeserializer;

class ObjectInputObject final : public ObjectStreamObject, public DataInputNatives<ObjectInputObject> {
public:
    static ObjectInputObject* create(ClassClosure* cls, ObjectDeserializer* stream);
    using ObjectStreamObject::ObjectStreamObject;

    ObjectDeserializer* stream() const { return m_stream; }
    void setStream(ObjectDeserializer* stream) { m_stream = stream; }

    // The fixed-width reads, readUTF and readUTFBytes come from DataInputNatives.
    void readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    String* readMultiByte(uint32_t length, String* charSet);
    uint32_t get_bytesAvailable();
    Atom readObject();

private:
    friend class DataInputNatives<ObjectInputObject>;
    DataInput& dataInput();
    DataStreamBase* streamBase() const override;
    ObjectDeserializer& in() const;

    ObjectDeserializer* m_stream = nullptr;   // on the native stack, not collected
};

} // namespace qorex
