#pragma once
// The core's strings: the intern table, the constant strings (the empty
// string, the 128 one-character strings, the texts the conversions return)
// and the shared NaN box, and the makers of strings that are not interned.
//
// Interned strings are held weakly: the table drops those the collector has
// not marked before each sweep (OxmCore::presweep). The constant strings live
// in root memory of the core's collector.

#include "vm/core/atoms/Atom.h"
#include "vm/core/intern/StringTable.h"
#include "vm/core/oxmcore/ConstantStringNames.h"

#include <cstdint>

namespace KKgc {
class GC;
}

namespace qorex {

class OxmCore;
class String;

// Every slot of ConstantString, and shortcuts to the ones the conversions use.
struct ConstantStrings {
    String* slots[kConstantStringCount];
    String* empty;
    String* oneChar[128];
    String* null;
    String* undefined;
    String* trueText;
    String* falseText;
    String* object;
    String* xml;
    String* function;
    String* boolean;
    String* number;
    String* string;
    String* booleanTexts[2];   // "false", "true": indexed by a boolean's value bit
    Atom nanAtom;
};

class CoreStrings {
public:
    explicit CoreStrings(OxmCore& core);
    // The service of 'core' for code that needs nothing else of the core and so
    // does not include OxmCore.h: one call, where core->strings() is inline.
    static CoreStrings& of(const OxmCore* core);
    ~CoreStrings();
    CoreStrings(const CoreStrings&) = delete;
    CoreStrings& operator=(const CoreStrings&) = delete;

    // Makes the constant strings; until then every slot reads null.
    void makeConstants();
    // Drops the unmarked interned strings (before a sweep).
    void purgeUnmarked() { m_table.purgeUnmarked(); }

    const ConstantStrings& constants() const { return *m_constants; }
    // Null while the core is being constructed.
    String* emptyString() const { return m_constants->empty; }
    String* oneCharString(char16_t unit) const { return unit < 128 ? m_constants->oneChar[unit] : nullptr; }
    String* constantString(ConstantString which) const { return m_constants->slots[int32_t(which)]; }
    const StringTable& stringTable() const { return m_table; }

    // ---- Interning: the unique interned string of the content. ----
    String* internString(String* s);
    String* internStringLatin1(const char* bytes, int32_t length = -1);
    String* internStringUTF8(const char* bytes, int32_t length = -1, bool strict = false);   // null: rejected
    String* internStringUTF16(const char16_t* units, int32_t length = -1);
    String* internSubstring(String* s, int32_t start, int32_t end);
    String* internInt(int32_t value);
    String* internUint32(uint32_t value);
    String* internDoubleString(double value);
    String* internConstantString(const char* literal);   // the literal outlives the core
    String* findInternedStringUTF16(const char16_t* units, int32_t length);
    String* findInternedStringUTF8(const char* bytes, int32_t length);   // null when absent or invalid
    bool findInternedUint32(uint32_t value, String** out);

    // ---- Strings without interning. ----
    String* createStringLatin1(const char* bytes, int32_t length, int width, bool isStatic);
    String* newStringUTF8(const char* bytes, int32_t length = -1, bool strict = false);   // null: rejected
    String* newStringFromCString(const char* text);
    String* newStringLatin1(const char* bytes, int32_t length = -1);
    String* newConstantStringLatin1(const char* literal);
    String* newStringUTF16(const char16_t* units, int32_t length = -1, bool strict = false);
    // Byte order 1: the units as they are; otherwise each unit byte-swapped first.
    String* newStringEndianUTF16(int byteOrder, const char16_t* units, int32_t length, bool strict = false);
    String* concatStrings(String* a, String* b);   // a null operand reads "null"

private:
    String* internLatin1(const char* bytes, int32_t length, bool isStatic);

    OxmCore& m_core;
    KKgc::GC* m_gc;
    StringTable m_table;
    ConstantStrings* m_constants;   // root memory
};

} // namespace qorex
