#include "vm/builtins/bytes/ByteArray.h"

#include "gc/collector/GC.h"
#include "vm/builtins/bytes/ByteArrayCompression.h"
#include "vm/builtins/bytes/ByteArrayText.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize
    | KKgc::GC::kExactlyTraced;

constexpr const char* kBigEndianName = "bigEndian";
constexpr const char* kLittleEndianName = "littleEndian";

} // namespace

ByteArray* ByteArray::create(OxmCore* core, uint32_t objectEncoding)
{
    auto* array = new (core->gc(), kAllocFlags) ByteArray(core);
    array->m_buffer.setObjectEncoding(objectEncoding);
    return array;
}

bool ByteArray::gcTrace(KKgc::GC* gc, size_t)
{
    m_buffer.gcTrace(gc);
    return false;
}

void ByteArray::throwNullArgument(const char* name) const
{
    core()->errors().throwErrorV(BuiltinClassId::TypeError, kNullParameter, core()->strings().internConstantString(name));
}

void ByteArray::setObjectEncoding(uint32_t encoding)
{
    if (encoding != 0 && encoding != 3)
        core()->errors().throwErrorV(BuiltinClassId::ArgumentError, kNotAcceptedValue, core()->strings().internConstantString("objectEncoding"));
    m_buffer.setObjectEncoding(encoding);
}

String* ByteArray::endian() const
{
    return core()->strings().internConstantString(m_buffer.endian() == Endian::Little ? kLittleEndianName : kBigEndianName);
}

void ByteArray::setEndian(String* name)
{
    if (!name)
        throwNullArgument("endian");
    if (String::equalsLatin1(name, kBigEndianName, -1))
        m_buffer.setEndian(Endian::Big);
    else if (String::equalsLatin1(name, kLittleEndianName, -1))
        m_buffer.setEndian(Endian::Little);
    else
        core()->errors().throwErrorV(BuiltinClassId::ArgumentError, kNotAcceptedValue, core()->strings().internConstantString("type"));
}

Atom ByteArray::getIndex(uint32_t index) const
{
    if (index >= length())
        return kUndefinedAtom;
    return core()->intToAtom(m_buffer.getData()[index]);
}

void ByteArray::setIndex(uint32_t index, int32_t value)
{
    *m_buffer.byteForWrite(index) = uint8_t(value);
}

void ByteArray::readBytes(ByteArray* bytes, uint32_t offset, uint32_t length)
{
    if (!bytes)
        throwNullArgument("bytes");
    m_buffer.readBytes(bytes->m_buffer, offset, length);
}

void ByteArray::writeBytes(ByteArray* bytes, uint32_t offset, uint32_t length)
{
    if (!bytes)
        throwNullArgument("bytes");
    if (length == 0)
        length = bytes->length() - offset;
    m_buffer.writeBytes(bytes->m_buffer, offset, length);
}

String* ByteArray::readMultiByte(uint32_t length, String* charSet)
{
    if (!charSet)
        throwNullArgument("charSet");
    return m_buffer.readMultiByte(length, charSet);
}

void ByteArray::writeMultiByte(String* value, String* charSet)
{
    if (!value)
        throwNullArgument("value");
    if (!charSet)
        throwNullArgument("charSet");
    m_buffer.writeMultiByte(value, charSet);
}

void ByteArray::writeUTF(String* value)
{
    if (!value)
        throwNullArgument("value");
    m_buffer.writeUTF(value);
}

void ByteArray::writeUTFBytes(String* value)
{
    if (!value)
        throwNullArgument("value");
    m_buffer.writeUTFBytes(value);
}

void ByteArray::compress(String* algorithm)
{
    compressBuffer(m_buffer, compressionAlgorithmFromName(m_buffer, algorithm));
}

void ByteArray::uncompress(String* algorithm)
{
    uncompressBuffer(m_buffer, compressionAlgorithmFromName(m_buffer, algorithm));
}

String* ByteArray::toString(ByteStreamHost& host) const
{
    return decodeByteArrayText(core(), m_buffer.getData(), length(), host);
}

void ByteArray::clear()
{
    m_buffer.clear();
    m_buffer.setPosition(0);
}

int32_t ByteArray::atomicCompareAndSwapIntAt(int32_t index, int32_t expected, int32_t next)
{
    return m_buffer.compareAndSwapInt(uint32_t(index), expected, next);
}

int32_t ByteArray::atomicCompareAndSwapLength(int32_t expected, int32_t next)
{
    return int32_t(m_buffer.compareAndSwapLength(uint32_t(expected), uint32_t(next)));
}

void ByteArray::setShareable(bool shareable)
{
    if (m_buffer.isNativeLocked())
        core()->errors().throwErrorV(BuiltinClassId::ArgumentError, kSharedByteArray);
    m_buffer.setShareable(shareable);
}

} // namespace qorex
