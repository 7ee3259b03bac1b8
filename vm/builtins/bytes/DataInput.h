#pragma once
// Typed reads over any byte source: integers and floating-point values in
// the stream's byte order, booleans, UTF-8 and multi-byte text and byte
// ranges. Everything is built on available() and read(), and read() raises
// EOFError 2030 when fewer bytes are available, before anything is consumed.

#include "vm/builtins/bytes/DataStreamBase.h"

#include <cstdint>

namespace qorex {

class ByteArrayBuffer;
class String;

class DataInput : public virtual DataStreamBase {
public:
    // Bytes that can be read now.
    virtual uint32_t available() = 0;
    // Copies 'count' bytes or raises EOFError 2030, consuming nothing.
    virtual void read(void* destination, uint32_t count) = 0;

    // EOFError 2030 when fewer than 'count' bytes are available.
    void checkEOF(uint32_t count);

    bool readBoolean();
    int32_t readByte();
    uint32_t readUnsignedByte();
    int32_t readShort();
    uint32_t readUnsignedShort();
    int32_t readInt();
    uint32_t readUnsignedInt();
    double readFloat();
    double readDouble();

    // An unsigned 16-bit length in stream order, then that many UTF-8 bytes.
    String* readUTF();
    // 'length' bytes as lenient UTF-8: a leading EF BB BF is skipped when
    // more than two bytes are read, and the text ends at the first 0 byte.
    // All 'length' bytes are consumed.
    String* readUTFBytes(uint32_t length);
    // 'length' bytes decoded from the named character set.
    String* readMultiByte(uint32_t length, String* charSet);
    // Copies 'length' bytes (0: all available) into 'target' at 'offset',
    // extending the target when they reach its end.
    void readBytes(ByteArrayBuffer& target, uint32_t offset, uint32_t length);

protected:
    DataInput() = default;

private:
    uint16_t readOrdered16();
    uint32_t readOrdered32();
};

} // namespace qorex
