// Interning: lookups by content (string, Latin-1 bytes, UTF-16 units,
// unsigned integer) before any string is made.

#include "vm/core/oxmcore/OxmCore.h"

#include "gc/collector/GC.h"
#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/strings/String.h"
#include "vm/core/unicode/UtfConversion.h"

#include <algorithm>

#include <cstring>

namespace qorex {

// Keeps one shared string for each content by looking in the intern table before entering
// anything. Each kind of input has its own hash and comparison, which must agree with those of
// String so that the same text finds the same entry. A lookup yields an index that serves both to
// read a match and to enter a new string. That index is good only until something allocates, so
// the search is repeated after creating or compacting a string.
String* OxmCore::internString(String* s)
{
    if (s->isInterned())
        return s;
    auto equal = [s](const String* entry) { return String::equals(entry, s); };
    int32_t index = m_strings.find(String::hashCode(s), equal);
    if (String* found = m_strings.at(index))
        return found;
    if (s->isDependent()) {
        String::compactDependent(s);   // may allocate: look again
        index = m_strings.find(String::hashCode(s), equal);
    }
    m_strings.enter(index, s);
    return s;
}

String* OxmCore::internLatin1(const char* bytes, int32_t length, bool isStatic)
{
    // A negative length means the bytes end at a zero; internConstantString relies on this for its
    // literals.
    if (length < 0)
        length = int32_t(std::strlen(bytes));
    auto equal = [&](const String* entry) { return String::equalsLatin1(entry, bytes, length); };
    int32_t hash = String::hashLatin1(bytes, length);
    int32_t index = m_strings.find(hash, equal);
    if (String* found = m_strings.at(index))
        return found;
    String* s = isStatic ? String::createStatic(m_gc, bytes, length, String::kWidth8, false)
                         : String::createDynamic(m_gc, bytes, length, String::kWidth8, false);
    index = m_strings.find(hash, equal);   // the allocation may have purged or grown the table
    m_strings.enter(index, s);
    return s;
}

String* OxmCore::internStringLatin1(const char* bytes, int32_t length)
{
    // Null bytes are read as the empty string whatever length was passed, so no later step touches
    // the null pointer.
    return internLatin1(bytes ? bytes : "", bytes ? length : 0, false);
}

String* OxmCore::internConstantString(const char* literal) { return internLatin1(literal, -1, true); }

String* OxmCore::internStringUTF8(const char* bytes, int32_t length, bool strict)
{
    String* s = newStringUTF8(bytes, length, strict);
    // A null from the conversion is passed on to the caller rather than interned.
    return s ? internString(s) : nullptr;
}

// Only looks: null means that no such string is interned, and nothing is created or entered.
String* OxmCore::findInternedStringUTF16(const char16_t* units, int32_t length)
{
    auto equal = [&](const String* entry) { return String::equalsUTF16(entry, units, length); };
    return m_strings.at(m_strings.find(String::hashUTF16(units, length), equal));
}

namespace {

// Temporary units: on the stack up to about 4000 bytes, else a collector block freed on exit.
class TemporaryUnits {
public:
    // Up to 2000 units, 4000 bytes, stay in the object; 2001 units take a collector block.
    TemporaryUnits(KKgc::GC* gc, int32_t count)
        : m_units(size_t(count) * sizeof(char16_t) <= sizeof(m_stack) ? m_stack
                                                                       : static_cast<char16_t*>(gc->alloc(size_t(count) * sizeof(char16_t), 0)))
    {
    }
    ~TemporaryUnits()
    {
        if (m_units != m_stack)
            KKgc::GC::free(m_units);
    }
    // A copy would point into the other object's stack array or free the same block twice.
    TemporaryUnits(const TemporaryUnits&) = delete;
    TemporaryUnits& operator=(const TemporaryUnits&) = delete;
    char16_t* get() { return m_units; }

private:
    char16_t m_stack[2000];
    char16_t* m_units;
};

} // namespace

String* OxmCore::findInternedStringUTF8(const char* bytes, int32_t length)
{
    if (length < 0)
        length = checkedStrlen(bytes);
    // The first call only measures, and a negative count marks text that cannot be converted. The
    // second call writes into a buffer of that size.
    int32_t count = convertUtf8ToUtf16(bytes, length, nullptr, 0, false);
    if (count < 0)
        return nullptr;
    TemporaryUnits units(m_gc, std::max(count, 1));
    convertUtf8ToUtf16(bytes, length, units.get(), count, false);
    return findInternedStringUTF16(units.get(), count);
}

String* OxmCore::newStringEndianUTF16(int byteOrder, const char16_t* units, int32_t length, bool strict)
{
    if (!units || length == 0)
        return emptyString();
    if (length < 0)
        for (length = 0; units[length]; ++length) { }
    // Order 1 means the units can be used as they are; for other values the two bytes of each unit
    // are swapped.
    if (byteOrder == 1)
        return newStringUTF16(units, length, strict);
    TemporaryUnits swapped(m_gc, length);
    // Swapping turns 0x4100 into 0x0041: the high byte moves down, and the cast drops what the
    // left shift pushed past 16 bits.
    for (int32_t i = 0; i < length; ++i)
        swapped.get()[i] = char16_t((units[i] >> 8) | (units[i] << 8));
    return newStringUTF16(swapped.get(), length, strict);
}

String* OxmCore::internStringUTF16(const char16_t* units, int32_t length)
{
    if (!units)
        return emptyString();
    if (length < 0)
        for (length = 0; units[length]; ++length) { }
    if (String* found = findInternedStringUTF16(units, length))
        return found;
    // A string is made only after the lookup has failed. internString then searches again, because
    // the allocation may have changed the table.
    String* s = String::createUTF16(this, units, length, String::kWidthAuto, false, false);
    return internString(s);
}

String* OxmCore::internSubstring(String* s, int32_t start, int32_t end)
{
    // A range that covers the whole string interns the string itself and makes no substring.
    if (start <= 0 && end >= s->length())
        return internString(s);
    String* part = String::makeSubstring(this, s, start, end);
    return internString(part);
}

String* OxmCore::internInt(int32_t value)
{
    char buffer[12];
    int32_t length = sizeof(buffer);
    char* digits = MathUtils::convertIntegerToString(value, buffer, length, 10, false);
    return internStringLatin1(digits, length);
}

String* OxmCore::internDoubleString(double value)
{
    NumberText text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15);
    return internStringLatin1(text.data(), int32_t(text.length()));
}

String* OxmCore::internUint32(uint32_t value)
{
    // Values that fit an int32 take the integer path. From 2147483648 up they go through a double,
    // which holds every uint32 exactly, so the digits are unchanged.
    if (value < 0x80000000u)
        return internInt(int32_t(value));
    return internDoubleString(double(value));
}

// Splits at the same limit as internUint32 but creates no string. The out pointer is always
// written, with null when nothing is found.
bool OxmCore::findInternedUint32(uint32_t value, String** out)
{
    if (value >= 0x80000000u) {
        NumberText text = MathUtils::convertDoubleToString(double(value), DoubleToStringMode::Shortest, 15);
        int32_t length = int32_t(text.length());
        auto equal = [&](const String* entry) { return String::equalsLatin1(entry, text.data(), length); };
        *out = m_strings.at(m_strings.find(String::hashLatin1(text.data(), length), equal));
        return *out != nullptr;
    }
    // Small values are compared by parsing each candidate as an index, so no text is built. This
    // works only while hashUint gives the same hash as the decimal string.
    auto equal = [value](const String* entry) {
        uint32_t index;
        return String::parseIndex(const_cast<String*>(entry), index) && index == value;
    };
    String* found = m_strings.at(m_strings.find(String::hashUint(value), equal));
    *out = found;
    return found != nullptr;
}

} // namespace qorex
