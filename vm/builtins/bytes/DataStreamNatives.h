#pragma once
// The natives of IDataInput and IDataOutput that a script stream object
// passes straight to its stream: the fixed-width values and, for input, the
// UTF strings. The object (Self) answers its stream with dataInput() or
// dataOutput(), raising its own error when it has none; the natives that
// check arguments or differ per stream stay with the object.

#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"

#include <cstdint>

namespace qorex {

class String;

template<class Self>
class DataInputNatives {
public:
    bool readBoolean() { return in().readBoolean(); }
    int32_t readByte() { return in().readByte(); }
    uint32_t readUnsignedByte() { return in().readUnsignedByte(); }
    int32_t readShort() { return in().readShort(); }
    uint32_t readUnsignedShort() { return in().readUnsignedShort(); }
    int32_t readInt() { return in().readInt(); }
    uint32_t readUnsignedInt() { return in().readUnsignedInt(); }
    double readFloat() { return in().readFloat(); }
    double readDouble() { return in().readDouble(); }
    String* readUTF() { return in().readUTF(); }
    String* readUTFBytes(uint32_t length) { return in().readUTFBytes(length); }

private:
    DataInput& in() { return static_cast<Self*>(this)->dataInput(); }
};

template<class Self>
class DataOutputNatives {
public:
    void writeBoolean(bool value) { out().writeBoolean(value); }
    void writeByte(int32_t value) { out().writeByte(value); }
    void writeShort(int32_t value) { out().writeShort(value); }
    void writeInt(int32_t value) { out().writeInt(value); }
    void writeUnsignedInt(uint32_t value) { out().writeUnsignedInt(value); }
    void writeFloat(double value) { out().writeFloat(value); }
    void writeDouble(double value) { out().writeDouble(value); }

private:
    DataOutput& out() { return static_cast<Self*>(this)->dataOutput(); }
};

} // namespace qorex
