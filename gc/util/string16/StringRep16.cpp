/*
 * Builds, joins, compares and converts 16-bit strings whose blocks live on a collector. New
 * strings come from make, and paths that copy text go through createExact, which terminates the
 * block. Joining only links nodes, and chars() collapses the chain on first need, so code must go
 * through it before reading m_chars unless the string is known to be flat. Flattening a chain
 * allocates. internedLowerCase and the context's interning call each other, and the twin's link to
 * itself ends that exchange.
 */
#include "gc/util/string16/StringRep16.h"

#include "base/text/casemap/CaseMap.h"
#include "base/text/charsets/SystemMultiByte.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/strings/CaseTables.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/text/unicode/WideString.h"
#include "base/vmpi/VMPIAlloc.h"
#include "gc/GCLayout.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/heap/GCHeap.h"
#include "gc/util/string16/String16Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace KKgc {

namespace {

// What chars() shows for a string without a block (an overflowed concatenation).
const uint16_t kNoUnits[1] = { 0 };

bool hasNonASCII(const uint16_t* units, int32_t count)
{
    return std::any_of(units, units + count, [](uint16_t u) { return u >= 128; });
}

} // namespace

static_assert(sizeof(StringRep16) == kStringRep16Bytes);
// The header sees GC only as a declaration, so its literal flags are checked here.
static_assert(StringRep16::kAllocFlags == (GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced));

// At most 1073741823 units pass, which is 2147483646 bytes. The block is not cleared, so the
// caller writes the units and the terminator.
uint16_t* StringRep16::allocUTF16Units(GC* gc, int32_t n)
{
    if (n < 0 || static_cast<uint64_t>(n) * sizeof(uint16_t) > std::numeric_limits<int32_t>::max())
        gc->heap()->signalObjectTooLarge();
    return static_cast<uint16_t*>(gc->alloc(static_cast<size_t>(n) * sizeof(uint16_t), 0, kUnitsKindIndex));
}

StringRep16::StringRep16(uint16_t* chars, int32_t length, bool legacyEncoding)
    : m_length(length)
    , m_legacyEncoding(legacyEncoding)
{
    GC::writeBarrierFindContainer(&m_chars, chars);
}

// Only the two VMPI texts are freed here: unit blocks and linked strings belong to the collector,
// and a block may be shared with other strings.
StringRep16::~StringRep16()
{
    VMPI_free(m_auxText);
    VMPI_free(m_utf8Cache);
    m_auxText = nullptr;
    m_utf8Cache = nullptr;
    m_chars = nullptr;
    m_left = nullptr;
    m_lowerCase = nullptr;
}

// The object is exactly traced, so a new field that points to collected memory must be marked here
// or its target can be swept. The VMPI texts are not collected and stay out.
bool StringRep16::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_lowerCase);
    gc->markPointer(m_chars);
    gc->markPointer(m_left);
    return false;
}

GC* StringRep16::collector() const
{
    return pageHeaderOf(this)->gc;
}

String16Context& StringRep16::context() const
{
    return String16Context::of(this);
}

StringRep16* StringRep16::make(GC* gc, uint16_t* chars, int32_t length, bool legacyEncoding)
{
    return new (gc, kAllocFlags, kKindIndex) StringRep16(chars, length, legacyEncoding);
}

StringRep16* StringRep16::createExact(GC* gc, const uint16_t* units, int32_t count, bool legacyEncoding)
{
    // The largest count let through is 1073741822, whose count + 1 units just fit the limit of
    // allocUTF16Units.
    if (count >= std::numeric_limits<int32_t>::max() / 2)
        gc->heap()->signalObjectTooLarge();
    uint16_t* chars = allocUTF16Units(gc, count + 1);
    if (count > 0)
        std::memcpy(chars, units, static_cast<size_t>(count) * sizeof(uint16_t));
    chars[count] = 0;
    return make(gc, chars, count, legacyEncoding);
}

// A zero unit ends the text early: "ab", 0, "cd" with n = 5 gives a length of 2.
StringRep16* StringRep16::create(String16Context& context, const uint16_t* units, int32_t n, bool legacyEncoding)
{
    int32_t count = 0;
    if (units && n > 0) {
        while (count < n && units[count])
            ++count;
    }
    return createExact(context.collector(), units, count, legacyEncoding);
}

// Step: the node shares right's flat block for the units beyond left.
StringRep16* StringRep16::createConcat(StringRep16* left, StringRep16* right)
{
    GC* gc = left->collector();
    int64_t total = int64_t(left->m_length) + right->m_length;
    if (total > std::numeric_limits<int32_t>::max())
        return make(gc, nullptr, 0, left->m_legacyEncoding);
    // Only right is flattened, so chains grow to the left alone. "foo" and "bar" give a node of
    // length 6 whose block is "bar" and whose left is "foo"; the legacy mark is left's.
    right->flatten();
    StringRep16* node = make(gc, right->m_chars, static_cast<int32_t>(total), left->m_legacyEncoding);
    GC::writeBarrierFindContainer(&node->m_left, left);
    return node;
}

StringRep16* StringRep16::copyRange(StringRep16* source, int32_t index, int32_t count)
{
    // Flattens first; the range itself is not checked, so callers clamp it.
    const uint16_t* units = source->chars();
    return createExact(source->collector(), units + index, count, source->m_legacyEncoding);
}

// Fills one block from its end to its start while walking left, without recursion, so a long chain
// costs no stack. For "ab" + "cd" + "e", "e" goes to 4, "cd" to 2 and "ab" to 0.
void StringRep16::flatten()
{
    if (!m_left)
        return;
    uint16_t* block = allocUTF16Units(collector(), m_length + 1);
    block[m_length] = 0;
    const StringRep16* node = this;
    for (; node->m_left; node = node->m_left) {
        int32_t from = node->m_left->m_length;
        std::memcpy(block + from, node->m_chars, static_cast<size_t>(node->m_length - from) * sizeof(uint16_t));
    }
    if (node->m_length > 0)
        std::memcpy(block, node->m_chars, static_cast<size_t>(node->m_length) * sizeof(uint16_t));
    GC::writeBarrierFindContainer(&m_chars, block);
    // Clearing left marks the string as flat and ends its hold on the chain; the nodes passed on
    // the way keep their own links.
    GC::writeBarrierFindContainer(&m_left, nullptr);
}

const uint16_t* StringRep16::chars()
{
    flatten();
    return m_chars ? m_chars : kNoUnits;
}

StringRep16* StringRep16::empty(String16Context& context)
{
    return context.empty();
}

StringRep16* StringRep16::fromUTF8(String16Context& context, const char* text, int version)
{
    if (!text || !*text)
        return context.empty();
    size_t bytes = std::strlen(text);
    // Keeps n + 1 within the unit limit; longer text gives the empty string, not the size abort.
    if (bytes >= static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        return context.empty();
    if (version <= 5) {
        // Lead and trail byte of a double-byte character become one unit.
        uint16_t* packed = base::multiByteToUtf16(text, 0, bytes);
        StringRep16* string = createExact(context.collector(), packed, static_cast<int32_t>(base::unitStringLength(packed)), true);
        VMPI_free(packed);
        return string;
    }
    auto n = static_cast<int32_t>(bytes);
    // UTF-8 never needs more units than bytes; the block takes the terminator too.
    uint16_t* chars = allocUTF16Units(context.collector(), n + 1);
    size_t units = base::utf8ToUTF16Buffer(text, bytes, chars, bytes + 1);
    // The decoder's count may include the terminator, which the length must not. The two bytes of
    // "é" take a block of 3 units and give length 1.
    if (units > 0 && chars[units - 1] == 0)
        --units;
    chars[units] = 0;
    return make(context.collector(), chars, static_cast<int32_t>(units), false);
}

StringRep16* StringRep16::fromUTF16(String16Context& context, const uint16_t* units, int version)
{
    return fromUTF16WithFlag(context, units, std::numeric_limits<int32_t>::max() - 1, version);
}

StringRep16* StringRep16::fromUTF16WithFlag(String16Context& context, const uint16_t* units, int32_t count, int version)
{
    return create(context, units, count, version < 6);
}

// Strings do not change their text, so an empty handle can simply share other, mark included.
void StringRep16::concat(StringRep16*& handle, StringRep16* other)
{
    if (!other || other->m_length == 0)
        return;
    if (handle && handle->m_length > 0)
        handle = createConcat(handle, other);
    else
        handle = other;
}

// With a length of 5, start 3 and end -1 give 2 units; an end before the start gives the empty
// string.
StringRep16* StringRep16::substring(StringRep16* source, int32_t start, int32_t end)
{
    int32_t length = source->m_length;
    if (end == -1 || end > length)
        end = length;
    // A negative start would copy from before the block.
    if (start < 0)
        start = 0;
    if (start < length && start != end && end - start > 0)
        return copyRange(source, start, end - start);
    return source->context().empty();
}

namespace {

// The comparison after the special cases: different when exactly one side is
// system-encoded and non-ASCII text is involved, else the first unit difference.
int compareFlat(const uint16_t* a, int32_t aLength, bool aLegacy, const uint16_t* b, int32_t bLength, bool bLegacy)
{
    // Gives 1 whichever side comes first, so it tells such texts apart without ordering them.
    if (aLegacy != bLegacy && (hasNonASCII(a, aLength) || hasNonASCII(b, bLength)))
        return 1;
    // Up to a's terminator; b's terminator stops the walk where b is shorter.
    for (int32_t i = 0; i <= aLength; ++i) {
        // The terminator takes part: "ab" against "abc" gives 0 - 99 = -99.
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
        if (i >= bLength)
            break;
    }
    return 0;
}

} // namespace

int StringRep16::compare(StringRep16* a, StringRep16* b)
{
    if (a == b)
        return 0;
    // Null counts as empty on either side, so null and the empty string are equal.
    if (!b)
        return a->m_length;
    int32_t aLength = a ? a->m_length : 0;
    if (aLength == 0)
        return b->m_length ? 1 : 0;
    if (b->m_length == 0)
        return -1;
    const uint16_t* aUnits = a->chars();
    const uint16_t* bUnits = b->chars();
    return compareFlat(aUnits, aLength, a->m_legacyEncoding, bUnits, b->m_length, b->m_legacyEncoding);
}

// Reads m_chars without flattening, so no block is allocated during a table probe; on a lazy node
// it would see the right part alone.
int StringRep16::compareUnits(const StringRep16* flat, const uint16_t* units, bool legacyEncoding)
{
    const uint16_t* own = flat->m_chars ? flat->m_chars : kNoUnits;
    if (own == units)
        return 0;
    if (!units)
        return -1;
    auto unitCount = static_cast<int32_t>(std::min<size_t>(base::wideStrLen(units), std::numeric_limits<int32_t>::max()));
    if (flat->m_length == 0)
        return unitCount ? 1 : 0;
    if (unitCount == 0)
        return -1;
    return compareFlat(own, flat->m_length, flat->m_legacyEncoding, units, unitCount, legacyEncoding);
}

bool StringRep16::equalsRange(StringRep16* string, int32_t start, int32_t end, StringRep16* other)
{
    int32_t length = string->m_length;
    if (end == -1 || end > length)
        end = length;
    if (start < 0)
        start = 0;
    if (start >= length || start == end || length == 0)
        return other->m_length == 0;
    int32_t count = end - start;
    if (count != other->m_length)
        return false;
    // Legacy text needs the mark rule of compare, at the cost of a copy; memcmp serves two
    // unmarked texts.
    if (string->m_legacyEncoding || other->m_legacyEncoding)
        return equals(copyRange(string, start, count), other);
    return std::memcmp(string->chars() + start, other->chars(), static_cast<size_t>(count) * sizeof(uint16_t)) == 0;
}

bool StringRep16::startsWithASCII(StringRep16* string, const char* text)
{
    size_t textLength = std::strlen(text);
    if (textLength > static_cast<size_t>(string->m_length))
        return false;
    const uint16_t* units = string->chars();
    for (size_t i = 0; i < textLength; ++i) {
        // The cast keeps bytes of 128 and above from turning negative where char is signed.
        if (units[i] != static_cast<uint8_t>(text[i]))
            return false;
    }
    return true;
}

int32_t StringRep16::indexOfChar(StringRep16* string, uint16_t unit, int32_t start)
{
    if (start < 0)
        start = 0;
    const uint16_t* units = string->chars();
    for (int32_t i = start; i < string->m_length - 1; ++i) {
        // The result is relative to start: 'c' in "abcde" from 1 gives 1, not 2.
        if (units[i] == unit)
            return i - start;
    }
    return -1;
}

double StringRep16::charAt(int32_t index)
{
    // The range checks come before chars(), so an index outside the string flattens nothing.
    if (index < 0)
        return std::nan("");
    if (index >= m_length)
        return m_legacyEncoding ? 0.0 : std::nan("");
    return chars()[index];
}

char* StringRep16::toUTF8Dup()
{
    if (m_length == 0)
        return nullptr;
    // The cache can stay for the string's life because its text does not change; the caller gets
    // its own copy to free.
    if (!m_utf8Cache)
        m_utf8Cache = base::utf16ToUTF8Alloc(chars(), false);
    return base::strdupAlloc(m_utf8Cache);
}

char* StringRep16::toUTF8Copy()
{
    if (!m_legacyEncoding)
        return toUTF8Dup();
    if (m_length == 0)
        return nullptr;
    return base::unitsToMultiByte(chars(), 0, static_cast<size_t>(m_length));
}

StringRep16* StringRep16::copyFlatCased(bool upper)
{
    if (m_length == 0)
        return this;
    // The new string has its own block that nothing else holds yet, so it may be changed in place.
    StringRep16* copy = copyRange(this, 0, m_length);
    uint16_t* units = copy->m_chars;
    // ASCII through the case table up to the first other unit, the rest per unit.
    const auto& table = upper ? base::kUpperCaseXor : base::kLowerCaseXor;
    int32_t i = 0;
    for (; i < m_length && units[i] < 128; ++i)
        units[i] ^= table[units[i]];
    for (; i < m_length; ++i)
        units[i] = upper ? base::toUpperCaseUnit(units[i]) : base::toLowerCaseUnit(units[i]);
    return copy;
}

StringRep16* StringRep16::copyFlat()
{
    return copyFlatCased(false);
}

StringRep16* StringRep16::copyFlatTransformed()
{
    return copyFlatCased(true);
}

// Names of one legacy mark that differ only in case get the same twin, so twin pointers can be
// compared instead of texts: "Foo" and "FOO" both lead to "foo".
StringRep16* StringRep16::internedLowerCase()
{
    if (m_lowerCase)
        return m_lowerCase;
    const uint16_t* units = chars();
    bool lowerASCII = std::all_of(units, units + m_length, [](uint16_t u) { return u < 128 && !base::kLowerCaseXor[u]; });
    if (lowerASCII) {
        GC::writeBarrierFindContainer(&m_lowerCase, this);
        return this;
    }
    // The twin is its own twin before it enters the table, so interning it
    // makes no twin of its own.
    StringRep16* twin = copyFlat();
    GC::writeBarrierFindContainer(&twin->m_lowerCase, twin);
    StringRep16* canonical = context().internString16(twin);
    // A name such as "é" is already in the table but has no twin yet when insertNew asks, so its
    // copy resolves to the name itself, which becomes its own twin.
    if (!canonical->m_lowerCase)
        GC::writeBarrierFindContainer(&canonical->m_lowerCase, canonical);
    GC::writeBarrierFindContainer(&m_lowerCase, canonical);
    return canonical;
}

void StringRep16::adoptAuxText(char* text)
{
    // The new text must not be the pointer already held, since that one is freed first.
    VMPI_free(m_auxText);
    m_auxText = text;
}

} // namespace KKgc
