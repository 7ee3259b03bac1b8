#pragma once
// ZolvoString: the player's growable 8-bit string in the system heap.
//
// Invariants: the string is null (buffer null, length 0, capacity 0),
// shared-empty (buffer the process-wide constant "", capacity 1; never
// written or freed) or owned (a zero-filled VMPI_alloc block of 'capacity'
// bytes). The byte at 'length' is always 0. One thread at a time.

#include <cstdarg>
#include <cstdint>

namespace base {

class ZolvoString {
public:
    ZolvoString() = default;
    ZolvoString(const char* text) { assign(text, -1); }
    // capacity > 0: an owned zero-filled block, length 0; otherwise null.
    explicit ZolvoString(int capacity);
    ZolvoString(const ZolvoString& other) { assignString(other); }
    ZolvoString(ZolvoString&& other) noexcept;
    ZolvoString& operator=(const ZolvoString& other) { assignString(other); return *this; }
    ZolvoString& operator=(const char* text) { assign(text, -1); return *this; }
    ~ZolvoString() { clear(); }

    // Copies the bytes before the first zero byte, at most n of them (the
    // whole text for a negative n). A count of 0 gives the shared-empty state.
    // Never shrinks the block.
    void assign(const char* text, int n);
    // Copies other's zero-terminated text; an other without buffer leaves this null.
    void assignString(const ZolvoString& other);
    // Frees an owned block; back to the null state.
    void clear();
    // Lower-case hexadecimal text of 'count' bytes, high nibble first.
    void setHex(const uint8_t* bytes, int count);

    void appendChar(char c);
    void append(const char* text);
    // The first min(n, strlen(text)) bytes; null appends nothing.
    void appendN(const char* text, int n);
    // Radix 2-36, lower-case digits. A negative value gets "-" and its
    // magnitude in radix 10 only; other radixes write it as unsigned 32-bit.
    void appendInt(int32_t value, int radix);
    // Decimal, preceded by '0' up to 'width' characters.
    void appendIntPadded(int32_t value, int width);
    // Up to three bytes of text, stopping at its terminator.
    void append3Chars(const char* text);

    // Directives: %% %d %x %p %2 (2-digit padded int) %3 (three bytes of a
    // char*) %c %b ("t"/"f") %s %f (consumes a double). Any other directive
    // appends nothing and consumes nothing.
    void format(const char* format, ...);
    void formatAppend(const char* format, ...);
    void vformat(const char* format, va_list arguments);

    // For pos below the length (as unsigned): cuts there; capacity unchanged.
    void truncate(int pos);
    void toUpperCase();
    void toLowerCase();

    // Bytes first..last inclusive (last -1: the last byte); out-of-range
    // bounds give a null string.
    static ZolvoString substring(const ZolvoString& source, int first, int last);
    // The byte at index as a signed 8-bit value; NaN out of range.
    double charAtAsNumber(int index) const;

    // A null string differs from an empty one.
    bool equals(const ZolvoString& other) const;
    bool equalsCString(const char* text) const;
    // Ordering for sorted maps; a string without buffer ties with null and "".
    bool lessThan(const ZolvoString& other) const;

    // New VMPI_alloc text (null for a zero-length string): multi-byte UTF-8
    // sequences %-encoded byte by byte; single bytes unchanged unless mode is
    // 1, which keeps only letters, digits, '-' and '.'.
    char* urlEncodedCopy(int mode) const;

    const char* c_str() const { return m_buffer; }
    int32_t length() const { return m_length; }
    int32_t capacity() const { return m_capacity; }
    bool isNull() const { return !m_buffer; }
    bool isSharedEmpty() const;

private:
    void appendBytes(const char* bytes, int32_t count);
    void reserveForAppend(int32_t count, bool singleByte);
    bool ownsBuffer() const { return m_buffer && !isSharedEmpty(); }

    char* m_buffer = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
};

} // namespace base
