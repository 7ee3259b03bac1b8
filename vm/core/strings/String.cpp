/*
 * Implements text in 8-bit or 16-bit units, stored in one of four ways: in a buffer of its own
 * (dynamic), behind the object (inline), in the caller's memory (static) or as a range of another
 * string (dependent). The create functions choose width and storage and reuse shared empty and
 * one-character strings where they can. Slices, and appends that find room, make dependents that
 * read through their master. Searches, comparisons and hashes work on unit values, so the width
 * does not change their result. makeDynamic later moves a string into its own buffer, away from a
 * master or from static memory.
 */
#include "vm/core/strings/String.h"

#include "base/text/casemap/CaseMap.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/sampling/AllocationSampler.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/numbers/NumberParsing.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/unicode/UtfConversion.h"

#include <algorithm>
#include <cstring>

namespace qorex {

using KKgc::GC;

namespace {

constexpr uint32_t kStringAllocFlags = GC::kExactlyTraced;

String* reportedToSampler(GC* gc, String* s)
{
    if (KKgc::AllocationSampler* sampler = gc->sampler()) [[unlikely]]
        sampler->recordType(s, KKgc::AllocationSampler::kStringType);
    return s;
}

[[noreturn]] void tooLarge() { KKgc::GCHeap::instance()->signalObjectTooLarge(); }

// Units times the unit size, checked below 2^31 bytes.
size_t checkedBytes(int64_t units, int width)
{
    // The width is also the shift from units to bytes, 0 for 8-bit and 1 for 16-bit units: 3 wide
    // units take 3 << 1 = 6 bytes.
    if (units < 0 || (units << width) >= (int64_t(1) << 31))
        tooLarge();
    return size_t(units) << width;
}

char16_t unitAt(const void* units, int width, int32_t i)
{
    return width ? static_cast<const char16_t*>(units)[i] : static_cast<const uint8_t*>(units)[i];
}

// Copies 'count' units of 'fromWidth' into 'to' of 'toWidth' (narrowing only Latin-1 units).
void copyUnits(void* to, int toWidth, const void* from, int fromWidth, int32_t count)
{
    if (count <= 0)
        return;
    if (toWidth == fromWidth) {
        std::memcpy(to, from, size_t(count) << toWidth);
        return;
    }
    if (toWidth) {
        auto* out = static_cast<char16_t*>(to);
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<const uint8_t*>(from)[i];
    } else {
        auto* out = static_cast<uint8_t*>(to);
        for (int32_t i = 0; i < count; ++i)
            out[i] = uint8_t(static_cast<const char16_t*>(from)[i]);
    }
}

// Where an inline string's units begin: right after the string.
void* unitsAfter(const String* s) { return const_cast<char*>(reinterpret_cast<const char*>(s)) + sizeof(String); }

String* oneCharOrNull(OxmCore* core, char16_t unit)
{
    return unit < 128 ? core->strings().oneCharString(unit) : nullptr;
}

template<class Unit>
int32_t hashUnits(const Unit* units, int32_t count)
{
    // h is signed, so h >> 28 carries the sign down: 0x80000000 gives 0xFFFFFFF8, not 8, and an
    // unsigned shift would change the hashes. Unit values alone enter, so the same text hashes
    // alike in either width.
    int32_t h = 0;
    for (int32_t i = 0; i < count; ++i)
        h = (h >> 28) ^ int32_t(uint32_t(h) << 4) ^ int32_t(units[i]);
    return h;
}

} // namespace

int32_t checkedStrlen(const char* text)
{
    size_t n = std::strlen(text);
    if (n > size_t(INT32_MAX))
        tooLarge();
    return int32_t(n);
}

// ---- Representation. ----

GC* String::gc() const { return KKgc::pageHeaderOf(this)->gc; }

const void* String::unitsStart() const
{
    // Reading through the master's current m_characters keeps a dependent valid when makeDynamic
    // gives the master a new buffer. m_offset counts bytes, so it is added to a char pointer;
    // unitOffset turns it back into units.
    if (isDependent())
        return static_cast<const char*>(m_master->m_characters) + m_offset;
    return m_characters;
}

int32_t String::unitOffset() const { return int32_t(m_offset >> width()); }

void String::setCharactersLeft(uint32_t left)
{
    // The count shares m_flags with the kind and the other marks and is capped at kMaxCharsLeft. A
    // capped count looks to appendChars like room already used, so an append to that master copies
    // into a new buffer instead of growing in place.
    m_flags = (m_flags & ((1u << kCharsLeftShift) - 1)) | (std::min(left, kMaxCharsLeft) << kCharsLeftShift);
}

uint32_t String::blockCapacity() const
{
    if (kind() != kKindDynamic || !m_characters)
        return uint32_t(m_length);
    // The size of the block received counts, not the size asked for, so rounding up becomes usable
    // room.
    return KKgc::pageHeaderOf(m_characters)->itemSize >> width();
}

String::~String()
{
    // The buffer of a dynamic string is left to the collector: this string
    // was its only reference, and a destructor running in a sweep must not
    // free a block that the same sweep may already have reclaimed.
    if (kind() == kKindInline)
        std::memset(unitsAfter(this), 0, size_t(m_length) << width());
    if (isDependent()) {
        // A master dying in the same sweep may be finalized already.
        if (gc()->isFinalizing() && !(*KKgc::markByteOf(m_master) & KKgc::MarkBits::kMarked))
            m_master = nullptr;
        else
            GC::writeBarrierRCClear(&m_master);
    }
    // Counted memory is reused as it is left: every field goes back to zero.
    m_characters = nullptr;
    m_cachedIndex = 0;
    m_length = 0;
    m_flags = 0;
}

bool String::gcTrace(GC* gc, size_t)
{
    // A dependent's master and a dynamic buffer are what has to be marked. Inline units are part
    // of this block, and a static string does not keep its units alive.
    if (isDependent())
        gc->markPointer(m_master);
    else if (kind() == kKindDynamic)
        gc->markPointer(m_characters);
    return false;
}

size_t String::bytesUsed() const
{
    size_t bytes = sizeof(String);
    // An inline string's block already contains its units, so its size replaces sizeof(String).
    // Dependent and static strings count just themselves, since their units belong to the master
    // or the caller.
    if (kind() == kKindDynamic && m_characters)
        bytes += KKgc::pageHeaderOf(m_characters)->itemSize;
    else if (kind() == kKindInline)
        bytes = KKgc::pageHeaderOf(this)->itemSize;
    return bytes;
}

// ---- Creation. ----

String* String::createDynamic(GC* gc, const void* source, int32_t length, int width, bool sevenBit, int32_t extra)
{
    if (length < 0 || extra < 0)
        tooLarge();
    int64_t units = int64_t(length) + extra;
    size_t bytes = checkedBytes(units, width);
    // The full size may fail. The second try keeps at most 16384 bytes of the spare room and is
    // made without kCanFail, so no null result is handled after it. Asking for at least one byte
    // gives an empty string a buffer too.
    void* buffer = gc->alloc(std::max<size_t>(bytes, 1), GC::kCanFail);
    if (!buffer) {
        int32_t spare = std::min(extra, int32_t(0x4000 >> width));
        buffer = gc->alloc(std::max<size_t>(checkedBytes(int64_t(length) + spare, width), 1), 0);
    }
    if (source)
        copyUnits(buffer, width, source, width, length);
    uint32_t flags = uint32_t(width) | kKindDynamic | (sevenBit && width == 0 ? kSevenBit : 0);
    String* s = reportedToSampler(gc, new (gc, kStringAllocFlags) String(length, flags));
    GC::writeBarrier(gc, s, &s->m_characters, buffer);
    s->m_cachedIndex = 0;
    s->setCharactersLeft((KKgc::pageHeaderOf(buffer)->itemSize >> width) - uint32_t(length));
    return s;
}

String* String::createStatic(GC* gc, const void* characters, int32_t length, int width, bool sevenBit)
{
    if (length < 0)
        tooLarge();
    // Called for its size check alone; the units are not copied. The caller's memory must stay in
    // place as long as the string or a dependent of it reads from there, unless detachFrom is
    // called first.
    checkedBytes(length, width);
    uint32_t flags = uint32_t(width) | kKindStatic | (sevenBit && width == 0 ? kSevenBit : 0);
    String* s = reportedToSampler(gc, new (gc, kStringAllocFlags) String(length, flags));
    s->m_characters = characters;
    s->m_cachedIndex = 0;
    return s;
}

String* String::createDependent(GC* gc, String* master, int32_t unitOffset, int32_t length)
{
    // Width and seven-bit mark come from the master, as a range of seven-bit text is seven-bit
    // too. The master must not itself be dependent, because unitsStart reads its m_characters
    // directly; makeSubstring and appendChars resolve that before calling.
    uint32_t flags = uint32_t(master->width()) | kKindDependent | (master->m_flags & kSevenBit);
    String* s = reportedToSampler(gc, new (gc, kStringAllocFlags) String(length, flags));
    s->m_offset = uintptr_t(unitOffset) << master->width();
    s->m_master = nullptr;
    GC::writeBarrierRC(gc, s, &s->m_master, master);
    return s;
}

String* String::createLatin1(OxmCore* core, const char* bytes, int32_t length, int width, bool isStatic)
{
    // A null pointer counts as empty text, and a negative length means NUL-terminated. kWidthAuto
    // ends up 8-bit here, since every byte fits.
    if (!bytes)
        length = 0;
    else if (length < 0)
        length = checkedStrlen(bytes);
    GC* gc = core->gc();
    if (width == kWidth16) {
        String* s = createDynamic(gc, nullptr, length, kWidth16, false);
        copyUnits(const_cast<void*>(s->m_characters), kWidth16, bytes, kWidth8, length);
        return s;
    }
    if (length == 0 && core->strings().emptyString())
        return core->strings().emptyString();
    if (length == 1)
        if (String* c = oneCharOrNull(core, uint8_t(bytes[0])))
            return c;
    if (isStatic)
        return createStatic(gc, bytes, length, kWidth8, false);
    return createDynamic(gc, bytes, length, kWidth8, false);
}

String* String::createUTF8(OxmCore* core, const char* bytes, int32_t length, int width, bool isStatic, bool strict)
{
    if (!bytes)
        length = 0;
    else if (length < 0)
        length = checkedStrlen(bytes);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes);
    // Count units by size.
    int64_t narrow = 0, wide = 0, pairs = 0;
    bool ascii = true;
    // The scan sorts characters by the units they will need. C3 A9 gives (3 << 6) | 0x29 = 0xE9
    // and is narrow, C4 80 gives 0x100 and is wide, and a four-byte form needs a surrogate pair.
    for (int32_t i = 0; i < length;) {
        uint8_t b = in[i];
        if (b < 0x80) {
            ++narrow;
            ++i;
            continue;
        }
        ascii = false;
        int32_t left = length - i;
        auto cont = [&](int32_t k) { return k < left && (in[i + k] & 0xC0) == 0x80; };
        if (b >= 0xC0 && b <= 0xDF && cont(1)) {
            uint32_t v = (uint32_t(b & 0x1F) << 6) | (in[i + 1] & 0x3F);
            // Below 0x80 the two-byte form is overlong: C0 80 gives 0. It falls through to the
            // malformed case, where strict fails and otherwise this one byte becomes a unit and
            // the scan resumes at the next.
            if (v >= 0x80) {
                // Every value up to 0xFF fits the 8-bit form.
                (v <= 0xFF ? narrow : wide) += 1;
                i += 2;
                continue;
            }
        } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
            // Rejects overlong three-byte forms: after E0 the second byte must be at least A0, or
            // the value would be below 0x800.
            if ((b & 0x0F) || (in[i + 1] & 0x20)) {
                ++wide;
                i += 3;
                continue;
            }
        } else if (b >= 0xF0 && b <= 0xF7 && cont(1) && cont(2) && cont(3)) {
            uint32_t v = (uint32_t(b & 7) << 18) | (uint32_t(in[i + 1] & 0x3F) << 12);
            // Likewise F0 needs a second byte of at least 90. v holds just the upper bits, which
            // is enough for the limit because the low 12 bits of 0x10FFFF are all set.
            if (((b & 7) || (in[i + 1] & 0x30)) && v <= 0x10FFFF) {
                ++pairs;
                i += 4;
                continue;
            }
        }
        if (strict)
            return nullptr;
        ++narrow;   // a Latin-1 reading of the byte
        ++i;
    }
    GC* gc = core->gc();
    // A 16-bit string.
    if (width != kWidth8 && (width == kWidth16 || wide || pairs)) {
        // A four-byte form becomes two units. The buffer is sized from this count, so the scan and
        // convertUtf8ToUtf16 have to agree on what is well formed.
        int64_t units = narrow + wide + 2 * pairs;
        checkedBytes(units, kWidth16);
        String* s = createDynamic(gc, nullptr, int32_t(units), kWidth16, false);
        int32_t written = convertUtf8ToUtf16(bytes, length, const_cast<char16_t*>(s->chars16()), int32_t(units), strict);
        if (written < 0)
            return nullptr;
        s->m_length = written;
        return s;
    }
    // An 8-bit string.
    if (length == 0 && core->strings().emptyString())
        return core->strings().emptyString();
    if (length == 1)
        if (String* c = oneCharOrNull(core, in[0]))
            return c;
    // Reached with such characters only when 8 bits were asked for, since the other widths took
    // the 16-bit branch.
    if (wide || pairs)
        return nullptr;
    // Only ASCII can be used in place, since the UTF-8 bytes of other characters differ from their
    // 8-bit units.
    if (ascii && isStatic)
        return createStatic(gc, bytes, length, kWidth8, true);
    String* s = createDynamic(gc, nullptr, int32_t(narrow), kWidth8, ascii);
    auto* out = const_cast<uint8_t*>(s->chars8());
    int32_t n = 0;
    for (int32_t i = 0; i < length;) {
        uint32_t value = 0;
        // Two-byte forms are all that is left to decode, as longer ones have returned above. A
        // byte that does not decode is copied as it is, matching its count in narrow. 61 C3 A9
        // becomes 61 E9.
        int32_t used = in[i] < 0x80 ? 0 : decodeUtf8Char(bytes + i, length - i, &value, false);
        if (used == 2) {
            out[n++] = uint8_t(value);
            i += 2;
        } else {
            out[n++] = in[i++];
        }
    }
    return s;
}

String* String::createUTF16(OxmCore* core, const char16_t* units, int32_t length, int width, bool isStatic, bool strict)
{
    if (!units)
        length = 0;
    else if (length < 0) {
        int64_t n = 0;
        while (units[n])
            ++n;
        if (n > INT32_MAX)
            tooLarge();
        length = int32_t(n);
    }
    bool allAscii = true, nonLatin1 = false;
    for (int32_t i = 0; i < length; ++i) {
        char16_t u = units[i];
        if (u >= 128)
            allAscii = false;
        if (u >= 256)
            nonLatin1 = true;
        // Skipping the low half loses nothing, as the high half has already set nonLatin1 and
        // cleared allAscii.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
                ++i;
            else if (strict)
                return nullptr;
        }
    }
    GC* gc = core->gc();
    if (width == kWidth8 && nonLatin1)
        return nullptr;
    if (width == kWidth16 || (width == kWidthAuto && nonLatin1)) {
        if (isStatic)
            return createStatic(gc, units, length, kWidth16, false);
        return createDynamic(gc, units, length, kWidth16, false);
    }
    if (length == 0 && core->strings().emptyString())
        return core->strings().emptyString();
    if (length == 1)
        if (String* c = oneCharOrNull(core, units[0]))
            return c;
    // Narrowed units need a copy, so isStatic has no effect from here on.
    String* s = createDynamic(gc, nullptr, length, kWidth8, allAscii);
    copyUnits(const_cast<uint8_t*>(s->chars8()), kWidth8, units, kWidth16, length);
    return s;
}

String* String::createInlineUTF16(OxmCore* core, const char16_t* units, int32_t length)
{
    // Larger strings keep their own buffer, which the collector allocates
    // as a large object when it must.
    constexpr size_t kLargestInline = 512;
    // The bound assumes two bytes per unit even if the text turns out narrow. Lengths below 2,
    // negative ones included, go to createUTF16, which handles the shared strings and
    // NUL-terminated text.
    if (!units || length < 2 || size_t(length) * 2 + sizeof(String) > kLargestInline)
        return createUTF16(core, units, length, kWidthAuto, false, false);
    bool allAscii = true, nonLatin1 = false;
    for (int32_t i = 0; i < length; ++i) {
        allAscii = allAscii && units[i] < 128;
        nonLatin1 = nonLatin1 || units[i] >= 256;
    }
    const int width = nonLatin1 ? kWidth16 : kWidth8;
    GC* gc = core->gc();
    // One block holds the object and its units; m_characters then points into that same block.
    void* memory = gc->alloc(sizeof(String) + (size_t(length) << width), kStringAllocFlags | RCObject::kAllocFlags);
    uint32_t flags = uint32_t(width) | kKindInline | (allAscii ? kSevenBit : 0);
    String* s = reportedToSampler(gc, new (memory) String(length, flags));
    s->m_characters = unitsAfter(s);
    s->m_cachedIndex = 0;
    copyUnits(unitsAfter(s), width, units, kWidth16, length);
    return s;
}

// ---- Combination and slicing. ----

String* String::concat(OxmCore* core, String* a, String* b)
{
    // A null b comes back as null when a is null or empty.
    if (!a || a->isEmpty())
        return b;
    if (!b)
        return a;
    return appendChars(core, a, b, b->unitsStart(), b->m_length, b->width());
}

String* String::append(OxmCore* core, String* s, String* t)
{
    // s must not be null unless t adds nothing, since appendChars reads its length.
    if (!t || t->isEmpty())
        return s;
    return appendChars(core, s, t, t->unitsStart(), t->m_length, t->width());
}

String* String::appendChars(OxmCore* core, String* s, String* other, const void* units, int32_t count, int unitWidth)
{
    // Nothing to add, or one unit onto the empty string: no new string.
    if (count <= 0)
        return s;
    if (s->isEmpty() && count == 1)
        if (String* c = oneCharOrNull(core, unitAt(units, unitWidth, 0)))
            return c;
    // Script code choosing the lengths gets an error, not the abort.
    int resultWidth = std::max(s->width(), unitWidth);
    int64_t total = int64_t(s->m_length) + count;
    core->errors().checkStringLength(total);
    checkedBytes(total, resultWidth);
    GC* gc = core->gc();
    // Room in place at the end of the master's used units.
    String* m = s->isDependent() ? s->m_master : s;
    uint32_t room = 0;
    // Narrow units can be widened into a 16-bit buffer, but wide ones cannot enter an 8-bit one.
    if (unitWidth <= s->width() && m->kind() == kKindDynamic) {
        uint32_t left = m->charactersLeft();
        // gap counts the units after the master's own length that earlier appends have used. In a
        // 32-unit block, a master of 4 units with 28 left has gap 0, so adding 2 works in place
        // and leaves 26. Appending to the master again finds 32 - (4 + 26) = 2 and takes a new
        // buffer, while the 6-unit result ends at 4 + 2 and may go on in place. Thus two results
        // do not claim the same spare units.
        uint32_t gap = m->blockCapacity() - (uint32_t(m->m_length) + left);
        int64_t end = s->isDependent() ? int64_t(s->unitOffset()) + s->m_length : s->m_length;
        if (s->isDependent() ? end == int64_t(m->m_length) + gap : gap == 0)
            room = left;
    }
    // Append in place: neither m nor s sees the new units.
    if (room >= uint32_t(count)) {
        int32_t offset = s->isDependent() ? s->unitOffset() : 0;
        auto* base = static_cast<char*>(const_cast<void*>(m->m_characters));
        copyUnits(base + ((size_t(offset) + s->m_length) << m->width()), m->width(), units, unitWidth, count);
        m->setCharactersLeft(room - uint32_t(count));
        String* result = createDependent(gc, m, offset, int32_t(total));
        // createDependent copied the master's mark, but the added units were not checked.
        result->m_flags &= ~kSevenBit;
        return result;
    }
    // A new buffer with spare room. The collector does not move objects,
    // and 'other' (or s) keeps the units alive from this frame.
    (void)other;
    // checkedBytes has already held total below 2^31, so this one bit is set from 2^30 units up.
    // Refusing those keeps 2 * total below 2^31.
    if (total & (int64_t(1) << 30))
        tooLarge();
    int64_t capacity = total < 32 ? 32 : 2 * total;
    int32_t extra = int32_t(std::min<int64_t>(capacity - total, kMaxAppendSpare));
    String* result = createDynamic(gc, nullptr, int32_t(total), resultWidth, false, extra);
    auto* out = static_cast<char*>(const_cast<void*>(result->m_characters));
    copyUnits(out, resultWidth, s->unitsStart(), s->width(), s->m_length);
    const void* source = units;
    copyUnits(out + (size_t(s->m_length) << resultWidth), resultWidth, source, unitWidth, count);
    return result;
}

String* String::makeSubstring(OxmCore* core, String* s, int32_t start, int32_t end)
{
    start = std::clamp(start, 0, s->m_length);
    end = std::clamp(end, 0, s->m_length);
    if (start == 0 && end == s->m_length)
        return s;
    if (start >= end)
        return core->strings().emptyString();
    if (end - start == 1)
        if (String* c = oneCharOrNull(core, s->codeUnitAt(start)))
            return c;
    String* master = s;
    // A slice of a slice refers to the first master, so no chains form: [2, 5) of a dependent at
    // offset 10 becomes [12, 15) of its master. Even a short slice keeps the whole master alive
    // until compactDependent copies it out.
    if (s->isDependent()) {
        start += s->unitOffset();
        end += s->unitOffset();
        master = s->m_master;
    }
    return createDependent(core->gc(), master, start, end - start);
}

String* String::makeSubstr(OxmCore* core, String* s, int32_t start, int32_t length)
{
    int32_t n = s->m_length;
    // Negative values count from the end. For n = 10, start -3 gives 7 and length -2 gives 8; the
    // 64-bit sum 15 is then cut to 10, so units 7 to 9 result.
    start = start < 0 ? std::max(0, start + n) : std::min(start, n);
    length = length < 0 ? std::max(0, length + n) : std::min(length, n);
    return makeSubstring(core, s, start, int32_t(std::min<int64_t>(int64_t(start) + length, n)));
}

String* String::makeSlice(OxmCore* core, String* s, int32_t start, int32_t end)
{
    int32_t n = s->m_length;
    start = start < 0 ? std::max(0, start + n) : std::min(start, n);
    end = end < 0 ? std::max(0, end + n) : std::min(end, n);
    return makeSubstr(core, s, start, std::max(start, end) - start);
}

// ---- Search. ----

namespace {

// The first i in [start, n - m] where t occurs in s; m >= 1.
template<class S, class T>
int32_t findForward(const S* s, int32_t n, const T* t, int32_t m, int32_t start)
{
    const T first = t[0];
    for (int32_t i = start; i <= n - m; ++i) {
        if (s[i] != first)
            continue;
        int32_t k = 1;
        while (k < m && s[i + k] == t[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

// Both 8 bits wide: memchr finds the candidates.
int32_t findForward(const uint8_t* s, int32_t n, const uint8_t* t, int32_t m, int32_t start)
{
    // Candidates past 'last' could not hold all of t, so memchr is not let beyond it. Overload
    // resolution prefers this plain function when both pointers are const uint8_t*, leaving the
    // mixed and wide pairs to the template.
    const uint8_t* last = s + (n - m);
    for (const uint8_t* p = s + start; p <= last; ++p) {
        p = static_cast<const uint8_t*>(std::memchr(p, t[0], size_t(last - p) + 1));
        if (!p)
            return -1;
        if (std::memcmp(p + 1, t + 1, size_t(m - 1)) == 0)
            return int32_t(p - s);
    }
    return -1;
}

// The last i in [0, start] where t occurs in s; start <= n - m.
template<class S, class T>
int32_t findBackward(const S* s, const T* t, int32_t m, int32_t start)
{
    for (int32_t i = start; i >= 0; --i) {
        int32_t k = 0;
        while (k < m && s[i + k] == t[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

// Calls 'f' with the unit pointers of s and t in their widths.
template<class F>
int32_t withUnits(const String* s, const String* t, F f)
{
    if (s->is8Bit())
        return t->is8Bit() ? f(s->chars8(), t->chars8()) : f(s->chars8(), t->chars16());
    return t->is8Bit() ? f(s->chars16(), t->chars8()) : f(s->chars16(), t->chars16());
}

} // namespace

int32_t String::indexOfString(const String* s, const String* t, int32_t start)
{
    if (!t)
        return -1;
    start = std::clamp(start, 0, s->m_length);
    if (t->m_length == 0)
        return start;
    // Keeps n - m from going negative, on which the pointer arithmetic of the 8-bit search
    // depends.
    if (t->m_length > s->m_length)
        return -1;
    return withUnits(s, t, [&](const auto* su, const auto* tu) {
        return findForward(su, s->m_length, tu, t->m_length, start);
    });
}

int32_t String::lastIndexOfString(const String* s, const String* t, int32_t start)
{
    if (!t || start < 0)
        return -1;
    start = std::min(start, s->m_length);
    if (t->m_length == 0)
        return start;
    // With t longer than s this goes negative, and findBackward's loop ends at once with -1.
    start = std::min(start, s->m_length - t->m_length);
    return withUnits(s, t, [&](const auto* su, const auto* tu) { return findBackward(su, tu, t->m_length, start); });
}

int32_t String::indexOfLatin1(const String* s, const char* bytes, int32_t length, int32_t start, int32_t end)
{
    if (!bytes)
        return -1;
    start = std::max(start, 0);
    end = std::clamp(end, 0, s->m_length);
    if (start >= end)
        return -1;
    if (length < 0)
        length = int32_t(std::strlen(bytes));
    if (length == 0)
        return start;
    // The whole match has to end by 'end', not just begin before it.
    for (int32_t i = start; i <= end - length; ++i)
        if (matchesLatin1At(s, bytes, length, i))
            return i;
    return -1;
}

int32_t String::indexOfCharCode(const String* s, char16_t unit, int32_t start, int32_t end)
{
    start = std::max(start, 0);
    end = std::min(end, s->m_length);
    for (int32_t i = start; i < end; ++i)
        if (s->codeUnitAt(i) == unit)
            return i;
    return -1;
}

namespace {

template<class Map>
bool matchesAt(const String* s, const char* bytes, int32_t length, int32_t pos, Map map)
{
    if (!bytes)
        return false;
    pos = std::max(pos, 0);
    if (pos >= s->length())
        return false;
    if (length < 0)
        length = int32_t(std::strlen(bytes));
    if (length > s->length() - pos)
        return false;
    // Going through uint8_t keeps a char such as 0xE9 at 233; where char is signed, a direct
    // conversion would give 65513.
    for (int32_t i = 0; i < length; ++i)
        if (map(s->codeUnitAt(pos + i)) != map(char16_t(uint8_t(bytes[i]))))
            return false;
    return true;
}

} // namespace

bool String::matchesLatin1At(const String* s, const char* bytes, int32_t length, int32_t pos)
{
    return matchesAt(s, bytes, length, pos, [](char16_t u) { return u; });
}

bool String::matchesAtIgnoringCase(const String* s, const char* bytes, int32_t length, int32_t pos)
{
    return matchesAt(s, bytes, length, pos, base::toUpperCaseUnit);
}

bool String::isXmlWhitespace(const String* s)
{
    for (int32_t i = 0; i < s->m_length; ++i) {
        char16_t u = s->codeUnitAt(i);
        if (u != 9 && u != 10 && u != 13 && u != 32)
            return false;
    }
    return true;
}

// ---- Comparison and hashing. ----

int32_t String::compare(const String* s, const String* t, int32_t start, int32_t length)
{
    if (s == t)
        return 0;
    if (start >= t->m_length)
        return -1;
    start = std::max(start, 0);
    int32_t available = t->m_length - start;
    // A length of zero or less, or one past the end, means all of t from 'start'.
    int32_t span = (length > 0 && length <= available) ? length : available;
    int32_t n = std::min(s->m_length, span);
    for (int32_t i = 0; i < n; ++i) {
        // The difference is t minus s, so a positive result puts s first: "a" against "b" gives 1.
        // The return after the loop keeps that sense when s is a prefix.
        int32_t d = int32_t(t->codeUnitAt(start + i)) - int32_t(s->codeUnitAt(i));
        if (d)
            return d;
    }
    return (span > s->m_length) - (span < s->m_length);
}

bool String::equals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a->m_length != b->m_length)
        return false;
    if (a->width() == b->width())
        return std::memcmp(a->unitsStart(), b->unitsStart(), size_t(a->m_length) << a->width()) == 0;
    // Different widths do not mean different text, since a 16-bit string may hold nothing but
    // narrow units.
    for (int32_t i = 0; i < a->m_length; ++i)
        if (a->codeUnitAt(i) != b->codeUnitAt(i))
            return false;
    return true;
}

bool String::equalsNullable(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return equals(a, b);
}

bool String::equalsLatin1(const String* s, const char* bytes, int32_t length)
{
    if (length < 0)
        length = bytes ? int32_t(std::strlen(bytes)) : 0;
    if (s->m_length != length)
        return false;
    for (int32_t i = 0; i < length; ++i)
        if (s->codeUnitAt(i) != uint8_t(bytes[i]))
            return false;
    return true;
}

bool String::equalsUTF16(const String* s, const char16_t* units, int32_t count)
{
    if (s->m_length != count)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (s->codeUnitAt(i) != units[i])
            return false;
    return true;
}

int32_t String::hashCode(const String* s)
{
    return s->is8Bit() ? hashUnits(s->chars8(), s->m_length) : hashUnits(s->chars16(), s->m_length);
}

int32_t String::hashLatin1(const char* bytes, int32_t count)
{
    return hashUnits(reinterpret_cast<const uint8_t*>(bytes), count);
}

int32_t String::hashUTF16(const char16_t* units, int32_t count) { return hashUnits(units, count); }

int32_t String::hashUint(uint32_t value)
{
    // Gives the hash of the decimal text without making a string. Digits come out lowest first and
    // are hashed from the top down: 12 hashes '1' to 49, then (49 << 4) ^ 50 = 802, the same as
    // hashLatin1("12", 2).
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    int32_t h = 0;
    while (n)
        h = (h >> 28) ^ int32_t(uint32_t(h) << 4) ^ int32_t(digits[--n]);
    return h;
}

// ---- Numbers. ----

bool String::parseIndex(String* s, uint32_t& out)
{
    // The cached answer, either way.
    if (s->m_flags & kNotIndex)
        return false;
    if (s->m_flags & (kIntegerCached | kIndexCached)) {
        out = uint32_t(s->m_cachedIndex);
        return true;
    }
    // One to ten digits, no leading zero, at most 2^32 - 2.
    int32_t n = s->m_length;
    bool valid = n > 0 && n <= 10 && !(n > 1 && s->codeUnitAt(0) == '0');
    // Ten digits can reach 9999999999, beyond 32 bits, hence the 64-bit sum. "4294967295" is then
    // refused and "4294967294" accepted.
    uint64_t value = 0;
    for (int32_t i = 0; valid && i < n; ++i) {
        char16_t u = s->codeUnitAt(i);
        if (u < '0' || u > '9')
            valid = false;
        else
            value = value * 10 + (u - '0');
    }
    if (!valid || value >= 0xFFFFFFFFull) {
        // Both marks are set because asIntegerAtom takes the same digit form, so text that is no
        // index is no integer either.
        s->m_flags |= kNotInteger | kNotIndex;
        return false;
    }
    // Beyond the int atom range it is no integer; the index is cached unless the string is dependent.
    if (value > uint64_t(kIntAtomMax))
        s->m_flags |= kNotInteger;
    if (!s->isDependent()) {
        s->m_flags |= kIndexCached;
        s->m_cachedIndex = uintptr_t(value);
    }
    out = uint32_t(value);
    return true;
}

Atom String::asIntegerAtom(String* s)
{
    if (s->m_flags & kNotInteger)
        return 0;
    if (s->m_flags & kIntegerCached)
        return makeIntegerAtom(int32_t(s->m_cachedIndex));
    int32_t n = s->m_length;
    bool valid = n > 0 && n <= 10 && !(n > 1 && s->codeUnitAt(0) == '0');
    uint32_t value = 0;
    for (int32_t i = 0; valid && i < n; ++i) {
        char16_t u = s->codeUnitAt(i);
        if (u < '0' || u > '9')
            valid = false;
        else {
            value = value * 10 + (u - '0');
            if (value >= kIntAtomUnsignedLimit)
                valid = false;
        }
    }
    if (!valid) {
        // The index mark stays unset: digits too large for an integer atom may still be an index
        // for parseIndex.
        s->m_flags |= kNotInteger;
        return 0;
    }
    // A dependent string stores no value and is parsed anew on each successful call; a refusal is
    // remembered in its flags.
    if (!s->isDependent()) {
        s->m_flags |= kIntegerCached;
        s->m_cachedIndex = value;
    }
    return makeIntegerAtom(int32_t(value));
}

double String::toNumber(const String* s)
{
    if (s->is8Bit())
        return MathUtils::convertStringToNumber(MathUtils::Latin1Text(s->chars8(), size_t(s->m_length)));
    return MathUtils::convertStringToNumber(MathUtils::Utf16Text(s->chars16(), size_t(s->m_length)));
}

// ---- Case. ----

String* String::caseMap(OxmCore* core, String* s, char16_t (*unitFunction)(char16_t))
{
    if (s->isEmpty())
        return s;
    int32_t n = s->m_length;
    int width = s->width();
    // The capital of ÿ (0xFF) is U+0178, which does not fit 8 bits, so a string holding that unit
    // gets a 16-bit result from the start.
    if (width == 0)
        for (int32_t i = 0; i < n && width == 0; ++i)
            if (s->chars8()[i] == 0xFF)
                width = 1;
    String* result = createDynamic(core->gc(), nullptr, n, width, false);
    void* out = const_cast<void*>(result->m_characters);
    bool changed = false, sevenBit = true;
    for (int32_t i = 0; i < n; ++i) {
        char16_t u = s->codeUnitAt(i);
        char16_t m = unitFunction(u);
        changed |= m != u;
        sevenBit &= m < 128;
        if (width)
            static_cast<char16_t*>(out)[i] = m;
        else
            static_cast<uint8_t*>(out)[i] = uint8_t(m);
    }
    // When no unit changed the caller gets the very same string, and the new one is left to the
    // collector.
    if (!changed)
        return s;
    if (width == 0 && sevenBit)
        result->m_flags |= kSevenBit;
    return result;
}

String* String::toUpper(OxmCore* core, String* s) { return caseMap(core, s, base::toUpperCaseUnit); }
String* String::toLower(OxmCore* core, String* s) { return caseMap(core, s, base::toLowerCaseUnit); }

String* String::copyToCore(const String* s, OxmCore* core)
{
    if (s->is8Bit())
        return createLatin1(core, reinterpret_cast<const char*>(s->chars8()), s->m_length, kWidth8, false);
    return createUTF16(core, s->chars16(), s->m_length, kWidth16, false, false);
}

void String::printTo(const String* s, ValuePrinter& printer) { printer.writeString(s); }

// ---- Storage. ----

void String::makeDynamic(String* s)
{
    GC* gc = s->gc();
    int w = s->width();
    // The units are copied before the old form is taken apart, since unitsStart depends on the
    // kind, the master and the inline area. Just m_length units are taken, so a dynamic master
    // whose appended dependents reach past its length must not be passed here. Dependents within
    // that length stay right, as their offsets still fit the new buffer.
    void* buffer = gc->alloc(std::max<size_t>(checkedBytes(s->m_length, w), 1), 0);
    copyUnits(buffer, w, s->unitsStart(), w, s->m_length);
    // Inline units are cleared as the destructor would have left them.
    if (s->kind() == kKindInline)
        std::memset(unitsAfter(s), 0, size_t(s->m_length) << w);
    uint32_t sevenBit = s->m_flags & kSevenBit;
    if (s->isDependent()) {
        GC::writeBarrierRCClear(&s->m_master);
        s->m_cachedIndex = 0;
    }
    s->m_flags = (s->m_flags & ~(kKindMask | kSevenBit)) | kKindDynamic | sevenBit;
    GC::writeBarrier(gc, s, &s->m_characters, buffer);
    s->setCharactersLeft((KKgc::pageHeaderOf(buffer)->itemSize >> w) - uint32_t(s->m_length));
}

void String::compactDependent(String* s)
{
    if (!s->isDependent())
        return;
    // Both values come to 24 bytes. An 8-bit string of 75 units with a master of 100 is copied
    // out, since 75 < 76; one of 76 keeps sharing.
    int32_t slack = s->is8Bit() ? 24 : 12;
    if (s->m_length < s->m_master->m_length - slack)
        makeDynamic(s);
}

void String::detachFrom(String* s, const void* bytes, size_t length)
{
    // Dynamic and inline strings own their units. Dependents are tested as well, because slices of
    // a static string read the same outside memory. The range is in bytes, and the test looks at
    // where the units begin.
    if (s->kind() == kKindDynamic || s->kind() == kKindInline || s->m_length == 0)
        return;
    auto units = reinterpret_cast<uintptr_t>(s->unitsStart());
    auto start = reinterpret_cast<uintptr_t>(bytes);
    if (units >= start && units - start < length)
        makeDynamic(s);
}

} // namespace qorex
