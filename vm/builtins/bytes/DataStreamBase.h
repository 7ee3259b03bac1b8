#pragma once
// The settings every typed byte stream shares (one copy per object, even
// when a class is both an input and an output), and the stream errors,
// raised through the stream's core.

#include <cstdint>

namespace qorex {

class OxmCore;
class String;
class Toplevel;

enum class Endian : uint32_t { Big = 0, Little = 1 };

constexpr uint32_t kDefaultObjectEncoding = 3;

class DataStreamBase {
public:
    virtual ~DataStreamBase() = default;
    // The core errors are raised on.
    virtual OxmCore* core() const = 0;

    uint32_t objectEncoding() const { return m_objectEncoding; }
    void setObjectEncoding(uint32_t encoding) { m_objectEncoding = encoding; }
    Endian endian() const { return m_endian; }
    void setEndian(Endian endian) { m_endian = endian; }

    // EOFError 2030, MemoryError 1000, RangeError 2006.
    [[noreturn]] void throwEOFError() const;
    [[noreturn]] void throwMemoryError() const;
    [[noreturn]] void throwRangeError() const;

protected:
    DataStreamBase() = default;
    DataStreamBase(const DataStreamBase&) = delete;
    DataStreamBase& operator=(const DataStreamBase&) = delete;

private:
    uint32_t m_objectEncoding = kDefaultObjectEncoding;
    Endian m_endian = Endian::Big;
};

// What a script stream's endian and objectEncoding properties take and
// give, shared by every class that has them (each checks a null itself:
// the error differs between them).
// "bigEndian" or "littleEndian", interned.
String* endianName(OxmCore* core, Endian endian);
// The order a non-null name gives; ArgumentError 2008 naming "type" for
// any other name.
Endian endianFromName(Toplevel* top, String* name);
// 'version' when it is 0 or 3; ArgumentError 2008 naming "objectEncoding"
// otherwise.
uint32_t acceptedObjectEncoding(Toplevel* top, uint32_t version);

} // namespace qorex
