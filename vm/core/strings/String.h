#pragma once
// The VM's immutable, counted string of UTF-16 code units, stored 8 bits
// wide (every unit below 256) or 16 bits wide, in one of three kinds:
//   dynamic    an own pointer-free collected buffer, possibly with spare
//              units at its end ("characters left") for appends in place;
//   static     characters owned by someone else, never freed here;
//   dependent  a window on a master's buffer: m_characters is a byte
//              offset and m_master a counted reference. A master is never
//              itself dependent; width and 7-bit flag come from it;
//   inline     the units follow the string in its own allocation (one
//              allocation instead of two; no room for appends in place).
// Units never change once visible. Only caches change: the 7-bit and index
// flags with the cached index, the interned flag, a master's characters
// left, and the storage kind (makeDynamic, compactDependent).
//
// Operations that may return the core's shared empty or one-character
// strings take the core.

#include "gc/collector/RCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class ValuePrinter;

// The length of a zero-terminated text; one above INT32_MAX aborts as too large.
int32_t checkedStrlen(const char* text);

class String final : public KKgc::RCObject {
public:
    // Width arguments.
    static constexpr int kWidth8 = 0;
    static constexpr int kWidth16 = 1;
    static constexpr int kWidthAuto = -1;

    // Flags word.
    static constexpr uint32_t kWidthBit = 0x1;
    static constexpr uint32_t kKindMask = 0x6;
    static constexpr uint32_t kKindDynamic = 0x0;
    static constexpr uint32_t kKindStatic = 0x2;
    static constexpr uint32_t kKindDependent = 0x4;
    static constexpr uint32_t kKindInline = 0x6;
    static constexpr uint32_t kSevenBit = 0x8;
    static constexpr uint32_t kInterned = 0x10;
    static constexpr uint32_t kNotInteger = 0x20;     // not an integer index below 0x10000000
    static constexpr uint32_t kNotIndex = 0x40;       // not an array index
    static constexpr uint32_t kIntegerCached = 0x80;  // cached index below 0x10000000
    static constexpr uint32_t kIndexCached = 0x100;   // cached array index
    static constexpr uint32_t kCharsLeftShift = 9;
    static constexpr uint32_t kMaxCharsLeft = 0x7FFFFF;
    static constexpr uint32_t kMaxAppendSpare = 0x3FFFFF;

    // The longest string script code can build: its 16-bit units stay below
    // 2^31 bytes, and so does an append's buffer with its spare room.
    // Combining strings beyond it raises MemoryError 1000 before anything is
    // allocated (CoreErrors::checkStringLength).
    static constexpr int64_t kMaxLength = (int64_t(1) << 30) - 1;

    ~String() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Creation. ----
    // Own buffer of length + extra units; copies 'source' (units of 'width') when given.
    static String* createDynamic(KKgc::GC* gc, const void* source, int32_t length, int width, bool sevenBit, int32_t extra = 0);
    // Over caller-owned characters; nothing copied.
    static String* createStatic(KKgc::GC* gc, const void* characters, int32_t length, int width, bool sevenBit);
    // From Latin-1 bytes; length -1 up to the NUL.
    static String* createLatin1(OxmCore* core, const char* bytes, int32_t length, int width, bool isStatic);
    // Null when 'strict' and the input is invalid, or when width 0 is asked and a unit does not fit.
    static String* createUTF8(OxmCore* core, const char* bytes, int32_t length, int width, bool isStatic, bool strict);
    static String* createUTF16(OxmCore* core, const char16_t* units, int32_t length, int width, bool isStatic, bool strict);
    // As createUTF16 with the automatic width, lenient, the units stored
    // inline when the whole string is a small object: for strings made once
    // in bulk and rarely appended to (values read from a file).
    static String* createInlineUTF16(OxmCore* core, const char16_t* units, int32_t length);

    // ---- Combination and slicing. ----
    // A result above kMaxLength raises MemoryError 1000.
    static String* concat(OxmCore* core, String* a, String* b);   // b when a is null or empty
    static String* append(OxmCore* core, String* s, String* t);   // s when t is null or empty
    // s + 'count' units of 'unitWidth' ('other': the string they come from, or null).
    static String* appendChars(OxmCore* core, String* s, String* other, const void* units, int32_t count, int unitWidth);
    static String* makeSubstring(OxmCore* core, String* s, int32_t start, int32_t end);
    static String* makeSubstr(OxmCore* core, String* s, int32_t start, int32_t length);
    static String* makeSlice(OxmCore* core, String* s, int32_t start, int32_t end);

    // ---- Access and search. ----
    int32_t length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    int width() const { return int(m_flags & kWidthBit); }
    bool is8Bit() const { return (m_flags & kWidthBit) == 0; }
    bool isSevenBit() const { return m_flags & kSevenBit; }
    uint32_t kind() const { return m_flags & kKindMask; }
    bool isDependent() const { return kind() == kKindDependent; }
    bool isInterned() const { return m_flags & kInterned; }
    void setInterned() { m_flags |= kInterned; }
    uint32_t flags() const { return m_flags; }
    uint32_t charactersLeft() const { return m_flags >> kCharsLeftShift; }
    String* getMaster() const { return isDependent() ? m_master : nullptr; }
    Atom toAtom() const { return reinterpret_cast<Atom>(this) | AtomTag::kString; }
    size_t bytesUsed() const;

    // Unit pointers; valid while the string (and so its master) lives.
    const uint8_t* chars8() const { return static_cast<const uint8_t*>(unitsStart()); }
    const char16_t* chars16() const { return static_cast<const char16_t*>(unitsStart()); }
    char16_t codeUnitAt(int32_t i) const { return is8Bit() ? chars8()[i] : chars16()[i]; }

    static int32_t indexOfString(const String* s, const String* t, int32_t start);
    static int32_t lastIndexOfString(const String* s, const String* t, int32_t start);
    static int32_t indexOfLatin1(const String* s, const char* bytes, int32_t length, int32_t start, int32_t end);
    static int32_t indexOfCharCode(const String* s, char16_t unit, int32_t start, int32_t end);
    static bool matchesLatin1At(const String* s, const char* bytes, int32_t length, int32_t pos);
    static bool matchesAtIgnoringCase(const String* s, const char* bytes, int32_t length, int32_t pos);
    static bool isXmlWhitespace(const String* s);

    // ---- Comparison, equality, hashing. ----
    // t's unit minus s's at the first difference, else the sign of L - s.length.
    static int32_t compare(const String* s, const String* t, int32_t start, int32_t length);
    static bool equals(const String* a, const String* b);
    static bool equalsNullable(const String* a, const String* b);
    static bool equalsLatin1(const String* s, const char* bytes, int32_t length);
    static bool equalsUTF16(const String* s, const char16_t* units, int32_t count);
    static int32_t hashCode(const String* s);
    static int32_t hashLatin1(const char* bytes, int32_t count);
    static int32_t hashUTF16(const char16_t* units, int32_t count);
    static int32_t hashUint(uint32_t value);   // the hash of its decimal text

    // ---- Numbers and case. ----
    static bool parseIndex(String* s, uint32_t& out);
    static Atom asIntegerAtom(String* s);      // 0 when not a canonical index below 0x10000000
    static double toNumber(const String* s);
    static String* caseMap(OxmCore* core, String* s, char16_t (*unitFunction)(char16_t));
    static String* toUpper(OxmCore* core, String* s);
    static String* toLower(OxmCore* core, String* s);

    // The same units as a new string of another core.
    static String* copyToCore(const String* s, OxmCore* core);
    // 7-bit 8-bit strings in one run, others unit by unit.
    static void printTo(const String* s, ValuePrinter& printer);

    // ---- Storage. ----
    // Copies the units into an own buffer (a dependent string drops its master).
    static void makeDynamic(String* s);
    // Before interning: a short window on a long master gets its own copy.
    static void compactDependent(String* s);
    // When the bytes [bytes, bytes + length) go away: a static or dependent
    // string whose units lie inside them gets its own copy.
    static void detachFrom(String* s, const void* bytes, size_t length);

private:
    String(int32_t length, uint32_t flags) : m_length(length), m_flags(flags) { }
    static String* createDependent(KKgc::GC* gc, String* master, int32_t unitOffset, int32_t length);
    const void* unitsStart() const;
    int32_t unitOffset() const;   // of a dependent string, in its master
    KKgc::GC* gc() const;
    void setCharactersLeft(uint32_t left);
    uint32_t blockCapacity() const;   // an own buffer's block size in units

    union {
        const void* m_characters;   // dynamic, static: the first unit
        uintptr_t m_offset;         // dependent: byte offset in the master's buffer
    };
    union {
        String* m_master;           // dependent: counted
        uintptr_t m_cachedIndex;    // others: with kIntegerCached or kIndexCached
    };
    int32_t m_length;
    uint32_t m_flags;
};

} // namespace qorex
