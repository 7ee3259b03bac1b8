#pragma once
// The collected byte array behind the script class ByteArray: one buffer
// with the script-visible rules on top of it (argument checks, endian and
// encoding names, index access, compression by algorithm name, the text
// form). Exactly traced and finalized: its destructor releases the storage.
//
// Typed reads and writes go straight to buffer(); the members here are the
// ones whose script form differs from the stream's.

#include "gc/collector/GCObject.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/atoms/Atom.h"

#include <cstddef>
#include <cstdint>

namespace qorex {

class OxmCore;
class String;

class ByteArray final : public DomainMemorySource {
public:
    // A new empty array: position 0, big-endian, the given object encoding.
    static ByteArray* create(OxmCore* core, uint32_t objectEncoding = kDefaultObjectEncoding);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    bool addMemorySubscriber(ByteArraySubscriber* view) override { return m_buffer.addSubscriber(view); }
    void removeMemorySubscriber(ByteArraySubscriber* view) override { m_buffer.removeSubscriber(view); }

    ByteArrayBuffer& buffer() { return m_buffer; }
    const ByteArrayBuffer& buffer() const { return m_buffer; }
    OxmCore* core() const { return m_buffer.core(); }
    // The object plus the storage it owns.
    size_t bytesUsed() const { return sizeof(ByteArray) + m_buffer.storageBytesUsed(); }

    uint32_t length() const { return m_buffer.getLength(); }
    void setLength(uint32_t length) { m_buffer.setLengthWithGrowth(length); }
    uint32_t position() const { return m_buffer.getPosition(); }
    void setPosition(uint32_t position) { m_buffer.setPosition(position); }
    uint32_t bytesAvailable() const { return m_buffer.bytesAvailable(); }

    uint32_t objectEncoding() const { return m_buffer.objectEncoding(); }
    // 0 or 3; anything else raises ArgumentError 2008 naming "objectEncoding".
    void setObjectEncoding(uint32_t encoding);
    // "bigEndian" or "littleEndian".
    String* endian() const;
    // Null: TypeError 2007; a text other than the two names: ArgumentError 2008.
    void setEndian(String* name);

    // A byte by index: an int atom 0-255, undefined at or beyond the length.
    Atom getIndex(uint32_t index) const;
    // The low 8 bits of 'value' at 'index', extending the array when needed.
    void setIndex(uint32_t index, int32_t value);
    bool hasIndex(uint32_t index) const { return index < length(); }

    // Null targets and texts raise TypeError 2007 naming the parameter.
    void readBytes(ByteArray* bytes, uint32_t offset, uint32_t length);
    void writeBytes(ByteArray* bytes, uint32_t offset, uint32_t length);
    String* readMultiByte(uint32_t length, String* charSet);
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);

    // By algorithm name: "zlib", "deflate" or "lzma".
    void compress(String* algorithm);
    void uncompress(String* algorithm);

    // The whole array as text, by its byte-order mark, else through the host's code page.
    String* toString(ByteStreamHost& host = ByteStreamHost::vmHost()) const;
    // Releases the storage; the position returns to 0.
    void clear();

    int32_t atomicCompareAndSwapIntAt(int32_t index, int32_t expected, int32_t next);
    int32_t atomicCompareAndSwapLength(int32_t expected, int32_t next);

    bool shareable() const { return m_buffer.isShareable(); }
    // ArgumentError 3735 while a native API holds the bytes.
    void setShareable(bool shareable);

private:
    explicit ByteArray(OxmCore* core) : m_buffer(core) { }
    [[noreturn]] void throwNullArgument(const char* name) const;

    ByteArrayBuffer m_buffer;
};

} // namespace qorex
