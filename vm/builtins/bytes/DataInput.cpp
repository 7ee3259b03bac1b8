/*
 * Builds the typed reads on two virtual calls, available() and read(). Numbers are copied into a
 * local, swapped when the stream is big-endian, then reinterpreted as the wanted type. Text goes
 * through temporary memory and on to the decoders, while byte ranges are read straight into
 * another buffer. Lengths are checked against the available input before any memory is reserved
 * for them.
 */
#include "vm/builtins/bytes/DataInput.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayText.h"
#include "vm/builtins/bytes/ByteSwap.h"
#include "vm/builtins/bytes/MultiByteText.h"
#include "vm/builtins/bytes/VMPIOwned.h"

#include <bit>

namespace qorex {

namespace {

// 'size' bytes of temporary memory, or MemoryError 1000.
VMPIOwned<char> temporaryBytes(const DataStreamBase& stream, size_t size)
{
    VMPIOwned<char> bytes(static_cast<char*>(VMPI_alloc(size, base::kAllocCanFail)));
    if (!bytes)
        stream.throwMemoryError();
    return bytes;
}

} // namespace

void DataInput::checkEOF(uint32_t count)
{
    if (available() < count)
        throwEOFError();
}

// The bytes 01 02 load as 0x0201; a big-endian stream swaps that to 0x0102, or 258.
uint16_t DataInput::readOrdered16()
{
    uint16_t value;
    read(&value, sizeof value);
    return endian() == Endian::Little ? value : swapBytes(value);
}

uint32_t DataInput::readOrdered32()
{
    uint32_t value;
    read(&value, sizeof value);
    return endian() == Endian::Little ? value : swapBytes(value);
}

bool DataInput::readBoolean() { return readUnsignedByte() != 0; }

// The cast to int8_t extends the sign: the byte FF becomes -1, where readUnsignedByte() gives 255.
int32_t DataInput::readByte() { return int8_t(readUnsignedByte()); }

uint32_t DataInput::readUnsignedByte()
{
    uint8_t value;
    read(&value, 1);
    return value;
}

int32_t DataInput::readShort() { return int16_t(readOrdered16()); }
uint32_t DataInput::readUnsignedShort() { return readOrdered16(); }
int32_t DataInput::readInt() { return int32_t(readOrdered32()); }
uint32_t DataInput::readUnsignedInt() { return readOrdered32(); }
double DataInput::readFloat() { return std::bit_cast<float>(readOrdered32()); }

double DataInput::readDouble()
{
    uint64_t value;
    read(&value, sizeof value);
    return std::bit_cast<double>(endian() == Endian::Little ? value : swapBytes(value));
}

// The two length bytes are consumed first, and the end-of-input check in readUTFBytes() then
// covers the text alone.
String* DataInput::readUTF() { return readUTFBytes(readUnsignedShort()); }

String* DataInput::readUTFBytes(uint32_t length)
{
    checkEOF(length);
    // One more byte is reserved for a closing 0, and with this length the total would no longer
    // fit 32 bits.
    if (length == 0xFFFFFFFFu)
        throwMemoryError();
    VMPIOwned<char> bytes = temporaryBytes(*this, size_t(length) + 1);
    read(bytes.get(), length);
    bytes.get()[length] = 0;
    return decodeUtf8Text(core(), bytes.get(), length);
}

String* DataInput::readMultiByte(uint32_t length, String* charSet)
{
    checkEOF(length);
    // At least one byte is requested, so an empty read cannot be mistaken for a failed allocation.
    VMPIOwned<char> bytes = temporaryBytes(*this, length ? length : 1);
    read(bytes.get(), length);
    return decodeMultiByte(core(), codePageForCharSet(charSet), bytes.get(), length);
}

void DataInput::readBytes(ByteArrayBuffer& target, uint32_t offset, uint32_t length)
{
    // Length 0 means everything available.
    if (length == 0)
        length = available();
    // Enough input, and a target range that fits 32 bits.
    if (available() < length)
        throwEOFError();
    // Added in 64 bits so that the sum cannot wrap. Offset 10 with length 4 gives end 14: a target
    // of 12 bytes grows to 14, and one of 20 keeps its length. Both error checks come before the
    // target is touched.
    uint64_t end = uint64_t(offset) + length;
    if (end > UINT32_MAX)
        throwRangeError();
    // Reaching the target's end extends it (a 0-byte read at an offset too).
    if (end >= target.getLength())
        target.setLength(uint32_t(end));
    // The bytes, into the target's own (private) storage.
    if (length)
        read(target.getWritableData() + offset, length);
}

} // namespace qorex
