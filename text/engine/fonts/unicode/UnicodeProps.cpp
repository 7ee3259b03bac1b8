// The property lookups, the range lookup, mirroring, composition, case
// mapping, UTF-16 decoding, the cluster machine and the line-break and
// word-break iterators.

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include "text/engine/fonts/unicode/BreakMachines.h"
#include "text/engine/fonts/unicode/UnicodeTables.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace fontengine {
namespace {

constexpr uint32_t kStartMask = 0x1FFFFF;
constexpr int kCategoryLl = 17;
constexpr int kCategoryLu = 21;
constexpr int kCategoryMn = 27;

// The cluster machine: 18 states by 13 classes. 18 ends the cluster before
// the unit, 19 backs up to the mark; bit 7 marks the unit's position.
constexpr uint8_t M = 0x80;
constexpr uint8_t kClusterTable[18][13] = {
    {0, 0, 2, 3, 18, 18, 6, 18, 18, 18, 0, 18, 18},
    {18, 1, 18, 18, 18, 18, 18, 18, 18, 18, 1, 18, 18},
    {0, 2, 2, 18, 18, 18, 18, 18, 18, 18, 2, 18, 18},
    {0, 3, 18, 3, 14 | M, 18, 6, 18, 18, 18, 3, 15 | M, 18},
    {18, 4, 18, 18, 18, 18, 18, 18, 18, 18, 4, 18, 18},
    {18, 5, 18, 18, 18, 18, 18, 18, 18, 18, 5, 18, 18},
    {0, 6, 18, 3, 18, 16 | M, 6, 18, 18, 18, 6, 17 | M, 18},
    {18, 7, 18, 18, 18, 18, 18, 18, 18, 18, 7, 18, 18},
    {18, 18, 18, 18, 18, 18, 18, 18, 18, 9, 18, 18, 18},
    {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18},
    {18, 1, 18, 18, 18, 18, 18, 18, 18, 18, 10, 18, 18},
    {18, 11, 18, 18, 18, 18, 18, 18, 18, 18, 11, 18, 18},
    {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    {19, 14, 19, 3, 19, 19, 19, 19, 19, 19, 14, 19, 19},
    {19, 15, 19, 3, 19, 19, 19, 19, 19, 19, 15, 19, 19},
    {19, 16, 19, 19, 19, 19, 6, 19, 19, 19, 16, 19, 19},
    {19, 17, 19, 19, 19, 19, 6, 19, 19, 19, 17, 19, 19},
};
constexpr int kClusterStart = 13;
constexpr int kClusterEndBefore = 18;
constexpr int kClusterBackUp = 19;

} // namespace

uint32_t UnicodeProps::lookupRange(const uint32_t* table, int32_t window1End, int32_t window2End, int32_t count,
    int32_t c)
{
    if (c < 0 || c > 0x10FFFF || !table || count < 2)
        return 0;
    int32_t lo, hi;
    if (c < 128) {
        lo = 0;
        hi = window1End;
    } else if (c < 256) {
        lo = window1End;
        hi = window2End;
    } else {
        lo = window2End;
        hi = count - 2;
    }
    if (lo < 0)
        lo = 0;
    if (hi > count - 2)
        hi = count - 2;
    if (lo > hi)
        lo = hi;
    // Text asks about neighbouring characters one after another: the range
    // found last for this table (per thread) answers when it holds c.
    struct LastRange {
        const uint32_t* table;
        int32_t index;
    };
    thread_local LastRange lastRanges[8] = {};
    LastRange& last = lastRanges[reinterpret_cast<uintptr_t>(table) >> 4 & 7];
    if (last.table == table && last.index >= lo && last.index <= hi &&
        int32_t(table[last.index] & kStartMask) <= c &&
        (last.index == hi || int32_t(table[last.index + 1] & kStartMask) > c))
        return table[last.index];
    // The last entry in [lo, hi] whose start is <= c.
    while (lo < hi) {
        int32_t mid = lo + (hi - lo + 1) / 2;
        if (int32_t(table[mid] & kStartMask) <= c)
            lo = mid;
        else
            hi = mid - 1;
    }
    last = {table, lo};
    return table[lo];
}

namespace {

// A table's entry for c. Those of code points 0-255, which text asks
// about most, come from an array filled on first use; the others through a
// small cache per table and thread (a script's text comes back to the same
// few hundred code points). The filling and the cache misses are calls of
// their own, so that the hits, which every character of a paragraph makes
// several times over, save no registers.
struct CachedEntry {
    int32_t c = -1;
    uint32_t entry = 0;
};

template <const RangeTable& T>
[[gnu::noinline]] const uint32_t* latin1Entries()
{
    static const std::array<uint32_t, 256> entries = [] {
        std::array<uint32_t, 256> filled {};
        for (int32_t k = 0; k < 256; ++k)
            filled[std::size_t(k)] = UnicodeProps::lookupRange(T.entries, T.window1End, T.window2End, T.count, k);
        return filled;
    }();
    return entries.data();
}

// A miss: the set's newer entry becomes its older one.
template <const RangeTable& T>
[[gnu::noinline]] uint32_t rememberEntry(CachedEntry* set, int32_t c)
{
    set[1] = set[0];
    set[0] = {c, UnicodeProps::lookupRange(T.entries, T.window1End, T.window2End, T.count, c)};
    return set[0].entry;
}

template <const RangeTable& T>
[[gnu::always_inline]] inline uint32_t lookup(int32_t c)
{
    static std::atomic<const uint32_t*> latin1 {nullptr};
    if (uint32_t(c) < 256) {
        const uint32_t* entries = latin1.load(std::memory_order_acquire);
        if (__builtin_expect(entries == nullptr, 0)) {
            entries = latin1Entries<T>();
            latin1.store(entries, std::memory_order_release);
        }
        return entries[std::size_t(c)];
    }
    // Two entries a set, so that two code points of one text that share
    // their low bits do not keep displacing each other.
    thread_local std::array<CachedEntry, 256> cache;
    CachedEntry* set = &cache[(std::size_t(c) & 127) * 2];
    if (set[0].c == c)
        return set[0].entry;
    if (set[1].c == c)
        return set[1].entry;
    return rememberEntry<T>(set, c);
}

} // namespace

namespace {
bool isLvtSyllable(int32_t c) { return c >= 0xAC00 && c <= 0xD7A3 && (c - 0xAC00) % 28 != 0; }
} // namespace

int UnicodeProps::graphemeClass(int32_t c)
{
    int g = int(lookup<kTableB>(c) >> 28 & 0xF);
    return g == kGcHangulLV && isLvtSyllable(c) ? kGcHangulLVT : g;
}

int UnicodeProps::scriptUnfolded(int32_t c)
{
    if (c < 0 || c > 0x10FFFF)
        return 0;
    return int(lookup<kTableB>(c) >> 21 & 0x7F);
}

int UnicodeProps::script(int32_t c)
{
    int s = scriptUnfolded(c);
    return s >= kScriptInherited ? kScriptCommon : s;
}

int UnicodeProps::lineBreakClass(int32_t c)
{
    int l = int(lookup<kTableC>(c) >> 25 & 0x7F);
    return l == kLbH2 && isLvtSyllable(c) ? kLbH3 : l;
}

int UnicodeProps::wordBreakClass(int32_t c) { return int(lookup<kTableC>(c) >> 21 & 0xF); }

int UnicodeProps::bidiClass(int32_t c) { return int(lookup<kTableD>(c) >> 21 & 0x7F); }

int UnicodeProps::eastAsianWidth(int32_t c) { return int(lookup<kTableE>(c) >> 21 & 0xFF); }

int UnicodeProps::isWhiteSpace(int32_t c) { return int(lookup<kTableG>(c) >> 21 & 1); }

int UnicodeProps::isDefaultIgnorable(int32_t c) { return (lookup<kTableH>(c) >> 21 & 3) == 1 ? 1 : 0; }

int UnicodeProps::isVariationSelector(int32_t c) { return (lookup<kTableH>(c) >> 21 & 3) == 3 ? 1 : 0; }

int UnicodeProps::generalCategory(int32_t c)
{
    if (c < 0 || c > 0x10FFFF)
        return 0;
    const int g = int(lookup<kTableA>(c) >> 26);
    if (g == 1)
        return (c & 1) ? kCategoryLl : kCategoryLu;
    if (g == 2)
        return (c & 1) ? kCategoryLu : kCategoryLl;
    return g;
}

int UnicodeProps::isNonSpacingMark(int32_t c) { return generalCategory(c) == kCategoryMn ? 1 : 0; }

int UnicodeProps::joiningType(int32_t c) { return int(lookup<kTableF>(c) >> 21 & 0x7F); }

namespace {

bool inMirrorM1(int32_t c)
{
    int32_t lo = 0, hi = kMirrorM1Count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (kMirrorM1[mid] == c)
            return true;
        if (kMirrorM1[mid] < c)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

} // namespace

int32_t UnicodeProps::mirror(int32_t c)
{
    // Which BMP code points have a mirror at all, one bit each, from the
    // tables on first use.
    static const std::array<uint64_t, 1024> mirrored = [] {
        std::array<uint64_t, 1024> bits {};
        auto set = [&](uint32_t v) { bits[v >> 6 & 1023] |= uint64_t(1) << (v & 63); };
        for (int32_t k = 0; k < kMirrorM1Count; ++k) {
            set(kMirrorM1[k]);
            set(kMirrorM1[k] + 1u);
        }
        for (int32_t k = 0; k < kMirrorM2Count; ++k)
            set(kMirrorM2[k] & 0xFFFF);
        return bits;
    }();
    if (c < 0 || c > 0xFFFF || !(mirrored[std::size_t(c) >> 6] >> (c & 63) & 1))
        return c;
    if (inMirrorM1(c))
        return c + 1;
    if (c > 0 && inMirrorM1(c - 1))
        return c - 1;
    const uint32_t pair = findExact(kMirrorM2, kMirrorM2Count, 0xFFFF, uint32_t(c), 0);
    return pair ? int32_t(pair >> 16) : c;
}

int32_t UnicodeProps::compose(const int32_t* s, int32_t n)
{
    if (!s || n < 0)
        return -1;
    uint32_t node = 0;
    for (int32_t i = 0;; ) {
        const uint32_t header = kCompositionTrie[node];
        if (i == n) {
            const uint32_t composed = header & 0xFFFF;
            return composed == 0xFFFF ? composeHangul(s, n) : int32_t(composed);
        }
        const uint32_t children = header >> 16;
        uint32_t found = 0;
        for (uint32_t k = 1; k <= children; ++k) {
            const uint32_t child = kCompositionTrie[node + k];
            if (s[i] >= 0 && int32_t(child >> 16) == s[i]) {
                found = child;
                break;
            }
        }
        if (!found)
            return composeHangul(s, n);
        ++i;
        if (!(found & 0x8000))
            return i == n ? int32_t(found & 0xFFFF) : composeHangul(s, n);
        node = found & 0x7FFF;
    }
}

namespace {

enum CaseKind { kCaseNone, kCasePairsEven, kCasePairsOdd, kCaseTriple, kCaseLowerDelta, kCaseUpperDelta,
    kCaseSpecial };

// One direction of the case mapping: upper or lower.
int mapCase(int32_t c, int flags, int32_t* out, bool upper)
{
    const uint32_t entry = lookup<kTableCase>(c);
    const int kind = int(entry >> 29);
    const int p = int(entry >> 21 & 0xFF);
    int32_t mapped = c;
    switch (kind) {
    case kCasePairsEven:
        mapped = upper ? c - (c & 1) : c + (~c & 1);
        break;
    case kCasePairsOdd:
        mapped = upper ? ((c & 1) ? c : c - 1) : ((c & 1) ? c + 1 : c);
        break;
    case kCaseTriple:
        mapped = upper ? c - p : c + 2 - p;
        break;
    case kCaseLowerDelta:
        if (upper && p < kCaseDeltaCount)
            mapped = c - kCaseDeltas[p];
        break;
    case kCaseUpperDelta:
        if (!upper && p < kCaseDeltaCount)
            mapped = c + kCaseDeltas[p];
        break;
    case kCaseSpecial: {
        if (p >= kCaseSpecialCount)
            break;
        uint32_t word = kCaseSpecials[2 * p];
        if ((word >> 28) & uint32_t(flags))
            word = kCaseSpecials[2 * p + 1];
        const uint32_t index = word & 0xFFFF;
        const uint32_t upperCount = word >> 26 & 3, titleCount = word >> 24 & 3, lowerCount = word >> 22 & 3;
        const uint32_t count = upper ? upperCount : lowerCount;
        const uint32_t first = upper ? index : index + upperCount + titleCount;
        if (count == 0 || first + count > uint32_t(kCaseSequenceCount))
            break;
        for (uint32_t k = 0; k < count; ++k)
            out[k] = kCaseSequences[first + k];
        return int(count);
    }
    default:
        break;
    }
    out[0] = mapped;
    return 1;
}

} // namespace

int UnicodeProps::toUpper(int32_t c, int flags, int32_t* out) { return out ? mapCase(c, flags, out, true) : 0; }

int UnicodeProps::toLower(int32_t c, int flags, int32_t* out) { return out ? mapCase(c, flags, out, false) : 0; }

uint32_t UnicodeProps::findExact(const uint32_t* table, int32_t count, uint32_t mask, uint32_t key, uint32_t fallback)
{
    if (!table)
        return fallback;
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        uint32_t v = table[mid] & mask;
        if (v == key)
            return table[mid];
        if (v < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return fallback;
}

int32_t UnicodeProps::composeHangul(const int32_t* s, int32_t count)
{
    if (!s)
        return -1;
    if (count == 2) {
        if (s[0] >= 0x1100 && s[0] <= 0x1112 && s[1] >= 0x1161 && s[1] <= 0x1175)
            return (s[1] + 21 * s[0]) * 28 - 2639516;
        if (s[0] >= 0xAC00 && s[0] <= 0xD7A3 && (s[0] - 0xAC00) % 28 == 0) {
            int32_t t = s[1] - 0x11A7;
            return t >= 0 && t <= 27 ? s[0] + t : -1;
        }
        return -1;
    }
    if (count == 3 && s[0] >= 0x1100 && s[0] <= 0x1112 && s[1] >= 0x1161 && s[1] <= 0x1175 && s[2] >= 0x11A7
        && s[2] <= 0x11C2)
        return s[2] + (s[1] + 21 * s[0]) * 28 - 2644035;
    return -1;
}

int32_t UnicodeProps::nextCodePointUtf16(const uint16_t* units, int32_t& pos, int32_t count)
{
    if (!units || pos < 0 || pos >= count)
        return -1;
    uint16_t u = units[pos++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    if (u <= 0xDBFF && pos < count && units[pos] >= 0xDC00 && units[pos] <= 0xDFFF) {
        uint16_t trail = units[pos++];
        return 0x10000 + ((u & 0x3FF) << 10 | (trail & 0x3FF));
    }
    while (pos < count && units[pos] >= 0xDC00 && units[pos] <= 0xDFFF)
        ++pos;
    return -2;
}

int32_t UnicodeProps::decodeUtf16(const void* text, int32_t* cursor, int32_t end)
{
    int32_t c = nextCodePointUtf16(static_cast<const uint16_t*>(text), *cursor, end);
    return c == -1 ? -2 : c;
}

int32_t UnicodeProps::findClusterEnd(int32_t first, int32_t end, ClassSource classes)
{
    int state = kClusterStart;
    int32_t mark = first;
    for (int32_t i = first; i < end; ++i) {
        int c = classes.at(i);
        if (c < 0 || c > 12)
            c = 7;  // a class the machine does not know counts as 7
        int next = kClusterTable[state][c];
        if (next == kClusterEndBefore)
            return i;
        if (next == kClusterBackUp)
            return mark;
        if (next & M) {
            mark = i;
            next &= ~M;
        }
        state = next;
    }
    return state > kClusterStart ? mark : end;
}

int UnicodeProps::linePairValue(int before, int after)
{
    if (before < 0 || before > kLbCB || after < 0 || after > kLbCB)
        return 0;
    return breakmachines::kPairs.v[before][after];
}

int32_t UnicodeProps::lineBreakIterator(int32_t start, int32_t end, ClassSource lineClasses, int* status)
{
    return breakmachines::nextLineBreak(start, end, [&](int32_t i) { return lineClasses.at(i); }, status);
}

int32_t UnicodeProps::wordBreakIterator(int32_t position, int32_t end, ClassSource wordClasses)
{
    return breakmachines::nextWordBoundary(position, end, [&](int32_t i) { return wordClasses.at(i); });
}

} // namespace fontengine
