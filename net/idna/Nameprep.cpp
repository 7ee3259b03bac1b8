/*
 * Turns one UTF-16 label into normalized code points in the caller's array. Surrogate pairs are
 * joined first; each point is then mapped, decomposed and inserted in canonical order, and a
 * single composing pass shrinks the result in place. The prohibited and direction checks look at
 * that final text, not at the input. The first failure ends the work with its code, and the count
 * is stored only on success.
 */
#include "net/idna/Nameprep.h"

#include "net/idna/IdnaErrors.h"

namespace qnet {

namespace {

// Built-in tables: every lookup is bounded by its table.
struct Mapping { uint32_t from, to; };
constexpr Mapping kMappings[] = { { 0x0041, 0x0061 } };
constexpr Mapping kDecompositions[] = { { 0x00A0, 0x0020 } };
struct CombiningClass { uint32_t point; uint32_t value; };
constexpr CombiningClass kCombiningClasses[] = { { 0x0300, 230 } };
struct Range { uint32_t first, last; };
constexpr Range kProhibited[] = { { 0x0080, 0x00A0 } };
constexpr Range kRightToLeft[] = { { 0x05BE, 0x05BE } };
constexpr Range kLeftToRight[] = { { 0x0041, 0x005A } };

// kTBase lies one below the first trailing jamo, U+11A8, so that a trailing index of 0 can mean
// "none".
constexpr uint32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr uint32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr uint32_t kNCount = kVCount * kTCount;   // 588 syllables per leading jamo
constexpr uint32_t kSCount = kLCount * kNCount;
constexpr int kMaxDecompositionDepth = 20;

template<size_t N>
bool inRanges(const Range (&ranges)[N], uint32_t point)
{
    for (const Range& r : ranges) {
        if (point >= r.first && point <= r.last)
            return true;
    }
    return false;
}

template<size_t N>
const Mapping* find(const Mapping (&table)[N], uint32_t point)
{
    for (const Mapping& m : table) {
        if (m.from == point)
            return &m;
    }
    return nullptr;
}

uint32_t combiningClass(uint32_t point)
{
    for (const CombiningClass& c : kCombiningClasses) {
        if (c.point == point)
            return c.value;
    }
    return 0;
}

// Writes straight into the caller's array, which needs room for kNameprepMaxPoints. Call decompose
// for every point first and compose once at the end: composing relies on the finished order.
class Normalizer {
public:
    Normalizer(uint32_t* out) : m_out(out) { }

    // 0, or an IdnaError code.
    int decompose(uint32_t point, int depth)
    {
        // Unsigned subtraction wraps for points below kSBase, so one comparison tests both ends of
        // the range. For U+AC01 the index is 1, which gives U+1100, U+1161 and U+11A8.
        if (point - kSBase < kSCount) {
            uint32_t index = point - kSBase;
            int rc = insert(kLBase + index / kNCount);
            if (rc == 0)
                rc = insert(kVBase + (index % kNCount) / kTCount);
            if (rc == 0 && index % kTCount)
                rc = insert(kTBase + index % kTCount);
            return rc;
        }
        // At the depth limit the point is inserted as it stands, so a cycle in the table could not
        // recurse forever.
        const Mapping* d = depth < kMaxDecompositionDepth ? find(kDecompositions, point) : nullptr;
        return d ? decompose(d->to, depth + 1) : insert(point);
    }

    void compose()
    {
        if (m_count == 0)
            return;
        size_t starter = 0;
        // 256 is above the class of any mark, so nothing can combine with a leading mark as if it
        // were a starter.
        uint32_t lastClass = combiningClass(m_out[0]) ? 256 : 0;
        size_t kept = 1;
        // 'kept' never passes 'i', so writing in place cannot overwrite a point not yet read.
        for (size_t i = 1; i < m_count; ++i) {
            uint32_t point = m_out[i];
            uint32_t pointClass = combiningClass(point);
            uint32_t composite = composePair(m_out[starter], point);
            // A pair joins only if nothing kept between the two blocks it. U+1100, U+1161, U+11A8
            // become U+AC00 and then U+AC01; with U+0300 after the first, lastClass is 230 and
            // U+1161 stays separate.
            if (composite && (lastClass == 0 || lastClass < pointClass)) {
                m_out[starter] = composite;
                continue;
            }
            if (pointClass == 0)
                starter = kept;
            lastClass = pointClass;
            m_out[kept++] = point;
        }
        m_count = kept;
    }

    size_t count() const { return m_count; }

private:
    // Canonical order: a mark moves before the preceding marks of a higher class.
    int insert(uint32_t point)
    {
        if (m_count >= kNameprepMaxPoints)
            return IdnaError::kNormalizedTooLong;
        uint32_t pointClass = combiningClass(point);
        size_t at = m_count;
        if (pointClass != 0) {
            // Stops at a starter, whose class is 0, and at a mark of equal class, so equal marks
            // keep their input order.
            while (at > 0 && combiningClass(m_out[at - 1]) > pointClass) {
                m_out[at] = m_out[at - 1];
                --at;
            }
        }
        m_out[at] = point;
        ++m_count;
        return 0;
    }

    static uint32_t composePair(uint32_t first, uint32_t second)
    {
        if (first - kLBase < kLCount && second - kVBase < kVCount)
            return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
        // Only a syllable without a trailing jamo, one whose index is a multiple of 28, can take
        // one.
        if (first - kSBase < kSCount && (first - kSBase) % kTCount == 0 && second >= 0x11A8 && second <= 0x11C2)
            return first + (second - kTBase);
        return 0;
    }

    uint32_t* m_out;
    size_t m_count = 0;
};

} // namespace

int nameprep(const char16_t* label, size_t count, uint32_t* out, size_t* outCount)
{
    // 1. UTF-16 to code points, refusing unpaired surrogates.
    if (count > kNameprepMaxPoints)
        return IdnaError::kTooLong;
    uint32_t points[kNameprepMaxPoints];
    size_t pointCount = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t unit = label[i];
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return IdnaError::kUnpairedSurrogate;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= count || label[i + 1] < 0xDC00 || label[i + 1] > 0xDFFF)
                return IdnaError::kUnpairedSurrogate;
            // The increment consumes the low surrogate as well. D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = U+1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (uint32_t(label[++i]) - 0xDC00);
        }
        points[pointCount++] = unit;
    }
    // 2. Mapping, then 3. normalization form KC.
    Normalizer normalizer(out);
    for (size_t i = 0; i < pointCount; ++i) {
        uint32_t point = points[i];
        if (const Mapping* m = find(kMappings, point))
            point = m->to;
        // Tested after mapping, so a table entry that maps to 0 would be refused too.
        if (point == 0)
            return IdnaError::kNulInLabel;
        if (int rc = normalizer.decompose(point, 0))
            return rc;
    }
    normalizer.compose();
    size_t n = normalizer.count();
    bool rightToLeft = false, leftToRight = false;
    for (size_t i = 0; i < n; ++i) {
        // U+00A0 is in the prohibited range but does not fail here, since it has already
        // decomposed to a space.
        if (inRanges(kProhibited, out[i]))
            return IdnaError::kProhibited;
        rightToLeft |= inRanges(kRightToLeft, out[i]);
        leftToRight |= inRanges(kLeftToRight, out[i]);
    }
    // 4. Prohibited code points, 5. the bidirectional rule.
    if (rightToLeft && n > 0) {
        // A label with any right-to-left point must both begin and end with one.
        if (!inRanges(kRightToLeft, out[0]) || !inRanges(kRightToLeft, out[n - 1]))
            return IdnaError::kRightToLeftPlacement;
        if (leftToRight)
            return IdnaError::kMixedDirections;
    }
    *outCount = n;
    return 0;
}

} // namespace qnet
