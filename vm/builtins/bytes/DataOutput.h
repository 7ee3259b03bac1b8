#pragma once
// Typed writes over any byte sink, in the stream's byte order.

#include "vm/builtins/bytes/DataStreamBase.h"

#include <cstdint>

namespace qorex {

class ByteArrayBuffer;
class String;

class DataOutput : public virtual DataStreamBase {
public:
    virtual void write(const void* source, uint32_t count) = 0;

    void writeBoolean(bool value);
    void writeByte(int32_t value);    // the low 8 bits
    void writeShort(int32_t value);   // the low 16 bits
    void writeInt(int32_t value);
    void writeUnsignedInt(uint32_t value);
    void writeFloat(double value);    // the nearest single
    void writeDouble(double value);

    // An unsigned 16-bit length, then the UTF-8 bytes; RangeError 2006 and
    // nothing written when they are more than 65535.
    void writeUTF(String* value);
    // The UTF-8 bytes, no length and no terminator.
    void writeUTFBytes(String* value);
    // The String encoded in the named character set.
    void writeMultiByte(String* value, String* charSet);
    // 'length' bytes of 'source' from 'offset' (clamped to its length);
    // length 0 means the rest. RangeError 2006 when fewer bytes remain.
    void writeBytes(ByteArrayBuffer& source, uint32_t offset, uint32_t length);

protected:
    DataOutput() = default;

private:
    void writeOrdered16(uint16_t value);
    void writeOrdered32(uint32_t value);
};

} // namespace qorex
