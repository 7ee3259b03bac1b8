/*
 * Turns typed values into bytes and hands them to the virtual write(), which subclasses supply.
 * Multi-byte numbers pass through one swap step when the stream is big-endian, and floating-point
 * values go out as their bit patterns. Strings are encoded into a temporary copy first, so their
 * byte length is known before anything is written.
 */
#include "vm/builtins/bytes/DataOutput.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteSwap.h"
#include "vm/builtins/bytes/MultiByteText.h"
#include "vm/core/strings/StringCopies.h"

#include <bit>
#include <cmath>
#include <string>

namespace qorex {

namespace {

// Every NaN is written with these bits, so the output does not depend on the sign or payload a
// particular NaN carries.
constexpr uint32_t kCanonicalFloatNaN = 0x7FC00000u;
constexpr uint64_t kCanonicalDoubleNaN = 0x7FF8000000000000ull;
constexpr int32_t kMaxUTFLength = 65535;

} // namespace

void DataOutput::writeOrdered16(uint16_t value)
{
    if (endian() != Endian::Little)
        value = swapBytes(value);
    write(&value, sizeof value);
}

void DataOutput::writeOrdered32(uint32_t value)
{
    if (endian() != Endian::Little)
        value = swapBytes(value);
    write(&value, sizeof value);
}

void DataOutput::writeBoolean(bool value) { writeByte(value ? 1 : 0); }

// The conversion keeps the value modulo 256: 300 is written as 44 and -1 as 255.
void DataOutput::writeByte(int32_t value)
{
    uint8_t byte = uint8_t(value);
    write(&byte, 1);
}

void DataOutput::writeShort(int32_t value) { writeOrdered16(uint16_t(value)); }
void DataOutput::writeInt(int32_t value) { writeOrdered32(uint32_t(value)); }
void DataOutput::writeUnsignedInt(uint32_t value) { writeOrdered32(value); }

void DataOutput::writeFloat(double value)
{
    // The NaN test follows the narrowing and so looks at the value actually written; a finite
    // double can become an infinity here, but not a NaN.
    float single = float(value);
    writeOrdered32(std::isnan(single) ? kCanonicalFloatNaN : std::bit_cast<uint32_t>(single));
}

void DataOutput::writeDouble(double value)
{
    uint64_t bits = std::isnan(value) ? kCanonicalDoubleNaN : std::bit_cast<uint64_t>(value);
    if (endian() != Endian::Little)
        bits = swapBytes(bits);
    write(&bits, sizeof bits);
}

void DataOutput::writeUTF(String* value)
{
    StringUtf8Copy utf8(value);
    // The limit counts encoded bytes, not characters, and is tested before the prefix goes out. A
    // length of 40000 passes through writeShort() as the bits 0x9C40, which an unsigned read
    // returns as 40000.
    if (utf8.length() > kMaxUTFLength)
        throwRangeError();
    writeShort(utf8.length());
    write(utf8.data(), uint32_t(utf8.length()));
}

void DataOutput::writeUTFBytes(String* value)
{
    StringUtf8Copy utf8(value);
    write(utf8.data(), uint32_t(utf8.length()));
}

void DataOutput::writeMultiByte(String* value, String* charSet)
{
    std::string bytes = encodeMultiByte(codePageForCharSet(charSet), value);
    write(bytes.data(), uint32_t(bytes.size()));
}

void DataOutput::writeBytes(ByteArrayBuffer& source, uint32_t offset, uint32_t length)
{
    uint32_t sourceLength = source.getLength();
    // Offset clamped to the source; length 0 means the rest.
    if (offset > sourceLength)
        offset = sourceLength;
    // The clamp above keeps this subtraction from wrapping. For a 10-byte source, offset 12
    // becomes 10: length 0 then writes nothing, while length 3 is a RangeError because 0 bytes
    // remain.
    if (length == 0)
        length = sourceLength - offset;
    // Not more than the source holds.
    if (sourceLength - offset < length)
        throwRangeError();
    // The bytes; write() keeps them readable while it grows this stream.
    if (length)
        write(source.getData() + offset, length);
}

} // namespace qorex
