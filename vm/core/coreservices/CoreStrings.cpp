// The core's strings. Interning looks up by content (string, Latin-1 bytes,
// UTF-16 units, unsigned integer) before any string is made.

#include "vm/core/coreservices/CoreStrings.h"

#include "gc/collector/GC.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/unicode/UtfConversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qorex {

namespace {

// The characters of the one-character strings.
constexpr char kAsciiUnits[128] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
};

} // namespace

CoreStrings::CoreStrings(OxmCore& core)
    : m_core(core)
    , m_gc(core.gc())
    , m_constants(new (m_gc->allocRootMemory(sizeof(ConstantStrings))) ConstantStrings())
{
}

CoreStrings::~CoreStrings()
{
    m_table.clear();
    m_gc->freeRootMemory(m_constants);
}

void CoreStrings::makeConstants()
{
    ConstantStrings& c = *m_constants;
    // One-character strings first: the empty-string shortcut turns on with
    // the empty string, and a one-byte source must not find an unmade cache.
    for (int i = 0; i < 128; ++i)
        c.oneChar[i] = internLatin1(&kAsciiUnits[i], 1, true);
    c.empty = internLatin1("", 0, true);
    for (int32_t i = 0; i < kConstantStringCount; ++i) {
        const char* text = constantStringText(ConstantString(i));
        c.slots[i] = ConstantString(i) == ConstantString::Anonymous ? newConstantStringLatin1(text)
                                                                    : internConstantString(text);
    }
    auto slot = [&](ConstantString which) { return c.slots[int32_t(which)]; };
    c.null = slot(ConstantString::Null);
    c.undefined = slot(ConstantString::Undefined);
    c.trueText = slot(ConstantString::True);
    c.falseText = slot(ConstantString::False);
    c.object = slot(ConstantString::Object);
    c.xml = slot(ConstantString::Xml);
    c.function = slot(ConstantString::Function);
    c.boolean = slot(ConstantString::Boolean);
    c.number = slot(ConstantString::Number);
    c.string = slot(ConstantString::String);
    c.booleanTexts[0] = c.falseText;
    c.booleanTexts[1] = c.trueText;
    c.nanAtom = boxDouble(m_gc, std::numeric_limits<double>::quiet_NaN());
}

String* CoreStrings::internString(String* s)
{
    if (s->isInterned())
        return s;
    auto equal = [s](const String* entry) { return String::equals(entry, s); };
    int32_t index = m_table.find(String::hashCode(s), equal);
    if (String* found = m_table.at(index))
        return found;
    if (s->isDependent()) {
        String::compactDependent(s);   // may allocate: look again
        index = m_table.find(String::hashCode(s), equal);
    }
    m_table.enter(index, s);
    return s;
}

String* CoreStrings::internLatin1(const char* bytes, int32_t length, bool isStatic)
{
    if (length < 0)
        length = int32_t(std::strlen(bytes));
    auto equal = [&](const String* entry) { return String::equalsLatin1(entry, bytes, length); };
    int32_t hash = String::hashLatin1(bytes, length);
    int32_t index = m_table.find(hash, equal);
    if (String* found = m_table.at(index))
        return found;
    String* s = isStatic ? String::createStatic(m_gc, bytes, length, String::kWidth8, false)
                         : String::createDynamic(m_gc, bytes, length, String::kWidth8, false);
    index = m_table.find(hash, equal);   // the allocation may have purged or grown the table
    m_table.enter(index, s);
    return s;
}

String* CoreStrings::internStringLatin1(const char* bytes, int32_t length)
{
    return internLatin1(bytes ? bytes : "", bytes ? length : 0, false);
}

String* CoreStrings::internConstantString(const char* literal) { return internLatin1(literal, -1, true); }

String* CoreStrings::internStringUTF8(const char* bytes, int32_t length, bool strict)
{
    String* s = newStringUTF8(bytes, length, strict);
    return s ? internString(s) : nullptr;
}

String* CoreStrings::findInternedStringUTF16(const char16_t* units, int32_t length)
{
    auto equal = [&](const String* entry) { return String::equalsUTF16(entry, units, length); };
    return m_table.at(m_table.find(String::hashUTF16(units, length), equal));
}

namespace {

// Temporary units: on the stack up to about 4000 bytes, else a collector block freed on exit.
class TemporaryUnits {
public:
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
    TemporaryUnits(const TemporaryUnits&) = delete;
    TemporaryUnits& operator=(const TemporaryUnits&) = delete;
    char16_t* get() { return m_units; }

private:
    char16_t m_stack[2000];
    char16_t* m_units;
};

} // namespace

String* CoreStrings::findInternedStringUTF8(const char* bytes, int32_t length)
{
    if (length < 0)
        length = checkedStrlen(bytes);
    int32_t count = convertUtf8ToUtf16(bytes, length, nullptr, 0, false);
    if (count < 0)
        return nullptr;
    TemporaryUnits units(m_gc, std::max(count, 1));
    convertUtf8ToUtf16(bytes, length, units.get(), count, false);
    return findInternedStringUTF16(units.get(), count);
}

String* CoreStrings::newStringEndianUTF16(int byteOrder, const char16_t* units, int32_t length, bool strict)
{
    if (!units || length == 0)
        return emptyString();
    if (length < 0)
        for (length = 0; units[length]; ++length) { }
    if (byteOrder == 1)
        return newStringUTF16(units, length, strict);
    TemporaryUnits swapped(m_gc, length);
    for (int32_t i = 0; i < length; ++i)
        swapped.get()[i] = char16_t((units[i] >> 8) | (units[i] << 8));
    return newStringUTF16(swapped.get(), length, strict);
}

String* CoreStrings::internStringUTF16(const char16_t* units, int32_t length)
{
    if (!units)
        return emptyString();
    if (length < 0)
        for (length = 0; units[length]; ++length) { }
    if (String* found = findInternedStringUTF16(units, length))
        return found;
    String* s = String::createUTF16(&m_core, units, length, String::kWidthAuto, false, false);
    return internString(s);
}

String* CoreStrings::internSubstring(String* s, int32_t start, int32_t end)
{
    if (start <= 0 && end >= s->length())
        return internString(s);
    String* part = String::makeSubstring(&m_core, s, start, end);
    return internString(part);
}

String* CoreStrings::internInt(int32_t value)
{
    char buffer[12];
    int32_t length = sizeof(buffer);
    char* digits = MathUtils::convertIntegerToString(value, buffer, length, 10, false);
    return internStringLatin1(digits, length);
}

String* CoreStrings::internDoubleString(double value)
{
    NumberText text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15);
    return internStringLatin1(text.data(), int32_t(text.length()));
}

String* CoreStrings::internUint32(uint32_t value)
{
    if (value < 0x80000000u)
        return internInt(int32_t(value));
    return internDoubleString(double(value));
}

bool CoreStrings::findInternedUint32(uint32_t value, String** out)
{
    if (value >= 0x80000000u) {
        NumberText text = MathUtils::convertDoubleToString(double(value), DoubleToStringMode::Shortest, 15);
        int32_t length = int32_t(text.length());
        auto equal = [&](const String* entry) { return String::equalsLatin1(entry, text.data(), length); };
        *out = m_table.at(m_table.find(String::hashLatin1(text.data(), length), equal));
        return *out != nullptr;
    }
    auto equal = [value](const String* entry) {
        uint32_t index;
        return String::parseIndex(const_cast<String*>(entry), index) && index == value;
    };
    String* found = m_table.at(m_table.find(String::hashUint(value), equal));
    *out = found;
    return found != nullptr;
}

// ---- Strings without interning. ----

String* CoreStrings::createStringLatin1(const char* bytes, int32_t length, int width, bool isStatic)
{
    return String::createLatin1(&m_core, bytes, length, width, isStatic);
}

String* CoreStrings::newStringUTF8(const char* bytes, int32_t length, bool strict)
{
    return String::createUTF8(&m_core, bytes, length, String::kWidthAuto, false, strict);
}

String* CoreStrings::newStringFromCString(const char* text)
{
    return text ? newStringUTF8(text, -1, false) : emptyString();
}

String* CoreStrings::newStringLatin1(const char* bytes, int32_t length)
{
    return String::createLatin1(&m_core, bytes, length, String::kWidth8, false);
}

String* CoreStrings::newConstantStringLatin1(const char* literal)
{
    return String::createLatin1(&m_core, literal, -1, String::kWidth8, true);
}

String* CoreStrings::newStringUTF16(const char16_t* units, int32_t length, bool strict)
{
    return String::createUTF16(&m_core, units, length, String::kWidthAuto, false, strict);
}

String* CoreStrings::concatStrings(String* a, String* b)
{
    return String::concat(&m_core, a ? a : m_constants->null, b ? b : m_constants->null);
}

} // namespace qorex
