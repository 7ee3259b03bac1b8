#pragma once
// zolvo.utils::ObjectInput: the IDataInput a class's readExternal reads
// from; every member forwards to the AMF3 reader of the enclosing value,
// so readObject resolves references against what it has read.

#include "vm/builtins/objectio/ObjectStreamObject.h"

namespace qorex {

class ByteArrayObject;
class ClassClosure;
class ObjectDeserializer;

class ObjectInputObject final : public ObjectStreamObject {
public:
    static ObjectInputObject* create(ClassClosure* cls, ObjectDeserializer* stream);
    using ObjectStreamObject::ObjectStreamObject;

    ObjectDeserializer* stream() const { return m_stream; }
    void setStream(ObjectDeserializer* stream) { m_stream = stream; }

    void readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    bool readBoolean();
    int32_t readByte();
    uint32_t readUnsignedByte();
    int32_t readShort();
    uint32_t readUnsignedShort();
    int32_t readInt();
    uint32_t readUnsignedInt();
    double readFloat();
    double readDouble();
    String* readMultiByte(uint32_t length, String* charSet);
    String* readUTF();
    String* readUTFBytes(uint32_t length);
    uint32_t get_bytesAvailable();
    Atom readObject();

private:
    DataStreamBase* streamBase() const override;
    ObjectDeserializer& in() const;

    ObjectDeserializer* m_stream = nullptr;   // on the native stack, not collected
};

} // namespace qorex
