#pragma once
// StringRep16: the 16-bit string of the legacy script engine and of the
// player structures that keep legacy text.
//
// Invariants: 'chars' holds length + 1 units, the last one 0, once the
// string is flat; a lazy concatenation node has 'left' set and its 'chars'
// holds only the units beyond left's length (the flattened right part,
// shared). Strings are immutable apart from their caches (flattening, the
// lower-case twin, the UTF-8 form). With legacyEncoding the units hold
// system-encoded text (content of version 5 or below): a double-byte
// character as lead * 256 + trail, every other byte as its own unit.
//
// A collected, exactly traced, finalized object; its unit blocks are
// pointer-free collected blocks (allocUTF16Units). Pointer fields change
// only through GC::writeBarrierFindContainer. New strings are allocated on
// the collector of the operand, or of the String16Context passed in.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc {

class GC;
class String16Context;

class StringRep16 final : public GCTraceableObject {
public:
    static constexpr uint32_t kAllocFlags = 0x17;   // zeroed, pointers, finalized, exactly traced
    static constexpr uint32_t kKindIndex = 0;
    static constexpr uint32_t kUnitsKindIndex = 2;

    // A pointer-free, uninitialised block of n units on 'gc'; a byte size
    // beyond the int32 range (or a negative n) aborts as too large.
    static uint16_t* allocUTF16Units(GC* gc, int32_t n);

    // min(n, length of the zero-terminated units) units (0 for null units
    // or a negative n).
    static StringRep16* create(String16Context& context, const uint16_t* units, int32_t n, bool legacyEncoding);
    // A lazy concatenation node; a total length past the int32 range gives
    // an empty string instead.
    static StringRep16* createConcat(StringRep16* left, StringRep16* right);
    // count units of source from index (0 <= index, index + count <= length),
    // flag copied.
    static StringRep16* copyRange(StringRep16* source, int32_t index, int32_t count);

    static StringRep16* empty(String16Context& context);
    // Null or empty text: the empty string. version > 5: decoded from UTF-8,
    // flag clear; otherwise packed by base::multiByteToUtf16 (a lead and trail byte
    // of the system encoding one unit, other bytes one unit each), flag set.
    static StringRep16* fromUTF8(String16Context& context, const char* text, int version);
    // The zero-terminated units, flag set when version < 6.
    static StringRep16* fromUTF16(String16Context& context, const uint16_t* units, int version);
    static StringRep16* fromUTF16WithFlag(String16Context& context, const uint16_t* units, int32_t count, int version);

    // Both non-empty: handle := a concatenation node; only other non-empty:
    // handle := other; otherwise unchanged. A plain store: a handle inside a
    // collected object is written back by its owner through a barrier.
    static void concat(StringRep16*& handle, StringRep16* other);
    // Units start..end - 1 (end -1 or past the length: the length; a
    // negative start counts as 0); the empty string when that range is empty.
    static StringRep16* substring(StringRep16* source, int32_t start, int32_t end);

    // 0 when equal; else the difference of the first differing units, with
    // the special cases: null b gives a's length, an empty a against a
    // non-empty b 1, a non-empty a against an empty b -1, and 1 when exactly
    // one has legacyEncoding and either has a unit of 128 or more.
    static int compare(StringRep16* a, StringRep16* b);
    static bool equals(StringRep16* a, StringRep16* b) { return compare(a, b) == 0; }
    // compare against zero-terminated units carrying the given flag; 'flat'
    // must be flat.
    static int compareUnits(const StringRep16* flat, const uint16_t* units, bool legacyEncoding);
    // Whether units start..end - 1 (end -1: the length) equal other.
    static bool equalsRange(StringRep16* string, int32_t start, int32_t end, StringRep16* other);
    static bool startsWithASCII(StringRep16* string, const char* text);
    // Offset from start of the first equal unit that is not the string's
    // last unit; -1 when there is none.
    static int32_t indexOfChar(StringRep16* string, uint16_t unit, int32_t start);

    // Flattens the chain of concatenation nodes into one block.
    void flatten();
    // Flattens, then the zero-terminated units.
    const uint16_t* chars();
    // The unit as a double; NaN for a negative index; past the end NaN, or 0
    // with legacyEncoding.
    double charAt(int32_t index);

    // New VMPI_alloc UTF-8 text (null for an empty string), from the cache.
    char* toUTF8Dup();
    // As toUTF8Dup; with legacyEncoding the units are unpacked to bytes instead.
    char* toUTF8Copy();

    // New flat strings with the letters lower-cased (copyFlat) or upper-cased
    // (copyFlatTransformed): ASCII through the case tables up to the first
    // unit above 127, the rest through base::toLowerCaseUnit / base::toUpperCaseUnit. An
    // empty string is returned as is.
    StringRep16* copyFlat();
    StringRep16* copyFlatTransformed();
    // The interned lower-case twin (this string when already lower-case
    // ASCII), cached.
    StringRep16* internedLowerCase();

    // Of an interned name whose text reads strictly as a decimal integer
    // (blanks and a sign allowed before the digits, 32-bit wrap-around).
    bool hasIntegerValue() const { return m_hasInteger; }
    int32_t integerValue() const { return m_integer; }

    int32_t length() const { return m_length; }
    bool legacyEncoding() const { return m_legacyEncoding; }
    bool isFlat() const { return !m_left; }
    // The context registered on this string's collector (which must have one).
    String16Context& context() const;

    // Takes ownership of a VMPI_alloc text freed with the string.
    void adoptAuxText(char* text);
    const char* auxText() const { return m_auxText; }

    // Frees auxText and the UTF-8 form and clears the pointer fields.
    ~StringRep16() override;
    bool gcTrace(GC* gc, size_t cursor) override;

private:
    StringRep16(uint16_t* chars, int32_t length, bool legacyEncoding);
    static StringRep16* createExact(GC* gc, const uint16_t* units, int32_t count, bool legacyEncoding);
    static StringRep16* make(GC* gc, uint16_t* chars, int32_t length, bool legacyEncoding);
    StringRep16* copyFlatCased(bool upper);
    GC* collector() const;
    friend class String16Context;
    void setIntegerValue(int32_t value)
    {
        m_integer = value;
        m_hasInteger = true;
    }

    uint16_t* m_chars;
    StringRep16* m_left = nullptr;
    StringRep16* m_lowerCase = nullptr;
    char* m_auxText = nullptr;
    char* m_utf8Cache = nullptr;
    int32_t m_length;
    int32_t m_integer = 0;
    bool m_legacyEncoding;
    bool m_hasInteger = false;
};

} // namespace KKgc
