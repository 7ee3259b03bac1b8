/*
 * Gives each text one canonical string, found in the table or added to it. The entry points for
 * strings, units, UTF-8 and integers lead to a table lookup, and a miss goes through insertNew,
 * which also links the lower-case twin. Before a sweep, forgetUnmarked purges table and cache
 * together, so neither keeps a pointer to a string about to be freed.
 */
#include "gc/util/string16/String16Context.h"

#include "base/text/charsets/SystemMultiByte.h"
#include "base/text/numbertext/NumberReading.h"
#include "base/text/numbertext/NumberWriting.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/text/unicode/WideString.h"
#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/util/string16/InternTable16.h"
#include "gc/util/string16/StringRep16.h"

#include <cstring>
#include <limits>

namespace KKgc {

namespace {

bool isMarked(const StringRep16* string)
{
    return *markByteOf(string) & MarkBits::kMarked;
}

// Texts up to this many bytes are decoded on the stack.
constexpr size_t kStackTextBytes = 255;

} // namespace

// The sweeper is declared after the table and the cache, so it is built after them and destroyed
// before them.
String16Context::String16Context(GC* gc)
    : GCRoot(gc, true)
    , m_interned(std::make_unique<InternTable16>(gc))
    , m_integers(kInitialIntegerCache, nullptr)
    , m_sweeper(gc, *this)
{
    gc->setString16Context(this);
    m_empty = StringRep16::create(*this, nullptr, 0, false);
}

String16Context::~String16Context()
{
    // A context registered later in place of this one stays registered.
    if (GC* owner = gc(); owner && owner->string16Context() == this)
        owner->setString16Context(nullptr);
}

String16Context& String16Context::of(const StringRep16* string)
{
    return *pageHeaderOf(string)->gc->string16Context();
}

// Interning a new "Foo" comes back here once for a new "foo"; that twin already points to itself,
// so the nesting stops there.
StringRep16* String16Context::insertNew(StringRep16* string)
{
    m_interned->insert(string);
    int32_t value = 0;
    if (base::parseIntRadix16(string->chars(), value, 10, true))
        string->setIntegerValue(value);
    // Allocates (the twin); 'string' is in the table and on the stack.
    string->internedLowerCase();
    return string;
}

StringRep16* String16Context::internString16(StringRep16* string)
{
    if (string->length() == 0)
        return m_empty;
    // Flattens the string, as the table reads stored units directly. The canonical string found
    // may carry the other legacy mark when the text is ASCII.
    const uint16_t* units = string->chars();
    if (StringRep16* canonical = m_interned->find(units, string->legacyEncoding()))
        return canonical;
    return insertNew(string);
}

StringRep16* String16Context::internUnits(const uint16_t* units, int32_t count, bool legacyEncoding)
{
    if (!units || count <= 0 || !units[0])
        return m_empty;
    // The table compares zero-terminated units: a count short of the
    // terminator needs a terminated copy first.
    StringRep16* made = nullptr;
    int32_t length = 0;
    while (length < count && units[length])
        ++length;
    // With "abcd" and a count of 2, the unit at index 2 is 'c', so "ab" is copied. The unit at
    // index count must be readable when no zero comes before it.
    if (units[length]) {
        made = StringRep16::create(*this, units, length, legacyEncoding);
        units = made->chars();
    }
    if (StringRep16* canonical = m_interned->find(units, legacyEncoding))
        return canonical;
    return insertNew(made ? made : StringRep16::create(*this, units, length, legacyEncoding));
}

StringRep16* String16Context::internUTF8(const char* text, int version)
{
    if (!text || !*text)
        return m_empty;
    size_t bytes = std::strlen(text);
    if (bytes >= size_t(std::numeric_limits<int32_t>::max() / 2))
        return m_empty;
    if (version <= 5) {
        uint16_t* packed = base::multiByteToUtf16(text, 0, bytes);
        StringRep16* name = internUnits(packed, std::numeric_limits<int32_t>::max(), true);
        // internUnits has copied what it keeps, so the packed buffer can go.
        VMPI_free(packed);
        return name;
    }
    uint16_t stackUnits[kStackTextBytes + 1];
    std::vector<uint16_t> heapUnits;
    uint16_t* units = stackUnits;
    if (bytes > kStackTextBytes) {
        heapUnits.resize(bytes + 1);
        units = heapUnits.data();
    }
    size_t count = base::utf8ToUTF16Buffer(text, bytes, units, bytes + 1);
    if (count > 0 && units[count - 1] == 0)
        --count;
    // The terminator lets internUnits look up this buffer without making a copy.
    units[count] = 0;
    return internUnits(units, int32_t(count), false);
}

StringRep16* String16Context::internInteger(int32_t n, bool legacyEncoding)
{
    auto intern = [&] {
        uint16_t text[base::kIntegerTextCapacity];
        base::intToRadixString16(n, 10, text);
        return internUnits(text, base::kIntegerTextCapacity, legacyEncoding);
    };
    if (n < 0)
        return intern();
    auto size = int64_t(m_integers.size());
    if (n >= size) {
        // A cache of 100 grows to 125 for n = 100 to 124; n = 125 is then interned without being
        // cached.
        int64_t grown = size * 5 / 4;
        if (n > kMaxCachedInteger || n >= grown)
            return intern();
        m_integers.resize(size_t(grown), nullptr);
    }
    StringRep16*& cached = m_integers[size_t(n)];
    if (!cached) {
        // May start a collection, which can clear cache entries but does not resize the vector, so
        // the reference stays valid.
        StringRep16* name = intern();
        cached = name;
    }
    return cached;
}

int32_t String16Context::internedCount() const
{
    return int32_t(m_interned->liveCount());
}

void String16Context::forgetUnmarked()
{
    m_interned->forgetUnmarked();
    for (StringRep16*& cached : m_integers) {
        if (cached && !isMarked(cached))
            cached = nullptr;
    }
}

bool String16Context::gcTrace(GC* gc, size_t)
{
    // The table and the cache are not marked here; marking them would keep their names alive.
    gc->markPointer(m_empty);
    return false;
}

} // namespace KKgc
