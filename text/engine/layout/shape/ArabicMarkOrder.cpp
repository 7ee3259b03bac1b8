// The order of the marks on one Arabic letter before mapping: the faces'
// mark lookups expect them sorted by combining class, with shadda before
// the vowel marks and the hamza, small high dotless head and similar
// modifier marks (which change the letter itself) first of all.

#include "text/engine/layout/shape/Shaping.h"

#include <cstddef>

namespace textlayout {

namespace {

struct ClassRange {
    char32_t first;
    char32_t last;
    uint8_t combiningClass;
};

// The canonical combining classes of the Arabic blocks' marks (Unicode 14).
constexpr ClassRange kArabicMarkClasses[] = {
    {0x0610, 0x0617, 230}, {0x0618, 0x0618, 30},  {0x0619, 0x0619, 31},  {0x061A, 0x061A, 32},
    {0x064B, 0x064B, 27},  {0x064C, 0x064C, 28},  {0x064D, 0x064D, 29},  {0x064E, 0x064E, 30},
    {0x064F, 0x064F, 31},  {0x0650, 0x0650, 32},  {0x0651, 0x0651, 33},  {0x0652, 0x0652, 34},
    {0x0653, 0x0654, 230}, {0x0655, 0x0656, 220}, {0x0657, 0x065B, 230}, {0x065C, 0x065C, 220},
    {0x065D, 0x065E, 230}, {0x065F, 0x065F, 220}, {0x0670, 0x0670, 35},  {0x06D6, 0x06DC, 230},
    {0x06DF, 0x06E2, 230}, {0x06E3, 0x06E3, 220}, {0x06E4, 0x06E4, 230}, {0x06E7, 0x06E8, 230},
    {0x06EA, 0x06EA, 220}, {0x06EB, 0x06EC, 230}, {0x06ED, 0x06ED, 220}, {0x0898, 0x0898, 230},
    {0x0899, 0x089B, 220}, {0x089C, 0x089F, 230}, {0x08CA, 0x08CE, 230}, {0x08CF, 0x08D3, 220},
    {0x08D4, 0x08E1, 230}, {0x08E3, 0x08E3, 220}, {0x08E4, 0x08E5, 230}, {0x08E6, 0x08E6, 220},
    {0x08E7, 0x08E8, 230}, {0x08E9, 0x08E9, 220}, {0x08EA, 0x08EC, 230}, {0x08ED, 0x08EF, 220},
    {0x08F0, 0x08F0, 27},  {0x08F1, 0x08F1, 28},  {0x08F2, 0x08F2, 29},  {0x08F3, 0x08F5, 230},
    {0x08F6, 0x08F6, 220}, {0x08F7, 0x08F8, 230}, {0x08F9, 0x08FA, 220}, {0x08FB, 0x08FF, 230},
};

// The marks that modify the letter's shape rather than sit over or under
// it: hamza above and below, small high and low marks of the same role.
constexpr char32_t kModifierMarks[] = {0x0654, 0x0655, 0x0658, 0x06DC, 0x06E3, 0x06E7, 0x06E8, 0x08D3, 0x08F3};

// The letters between the first marks and the vowel marks, which most of a
// text is, and everything outside the blocks answer at once.
constexpr char32_t kLettersFirst = 0x061B;
constexpr char32_t kLettersLast = 0x064A;
constexpr size_t kMarkRanges = sizeof(kArabicMarkClasses) / sizeof(kArabicMarkClasses[0]);
static_assert(kArabicMarkClasses[3].last < kLettersFirst && kArabicMarkClasses[4].first > kLettersLast);

uint8_t combiningClassOf(char32_t c)
{
    if (c < kArabicMarkClasses[0].first || c > kArabicMarkClasses[kMarkRanges - 1].last ||
        (c >= kLettersFirst && c <= kLettersLast))
        return 0;
    size_t low = 0, high = sizeof(kArabicMarkClasses) / sizeof(kArabicMarkClasses[0]);
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (c < kArabicMarkClasses[mid].first)
            high = mid;
        else if (c > kArabicMarkClasses[mid].last)
            low = mid + 1;
        else
            return kArabicMarkClasses[mid].combiningClass;
    }
    return 0;
}

constexpr char32_t kShadda = 0x0651;

} // namespace

int32_t arabicMarkOrder(char32_t c)
{
    const uint8_t cc = combiningClassOf(c);
    if (cc == 0)
        return 0;
    for (char32_t m : kModifierMarks)
        if (m == c)
            return cc == 220 ? 1 : 2;
    if (c == kShadda)
        return 26;
    return cc;
}

void reorderArabicMarks(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    if (!usableRange(buffer, start, end))
        return;
    auto orderAt = [&](int32_t i) {
        return buffer.kind(i) == GlyphKind::Character ? arabicMarkOrder(char32_t(buffer.code(i))) : 0;
    };
    // Insertion sort inside each cluster; marks of equal order keep theirs.
    // A glyph moves with its text offset, so clusters still name its character.
    for (int32_t i = start + 1; i < end; ++i) {
        const int32_t key = orderAt(i);
        if (key == 0)
            continue;
        // A mark that starts its cluster (no letter before it) stays first.
        for (int32_t j = i; j - 1 > start && ((buffer.positionWord0(j) | buffer.positionWord0(j - 1)) & kAtomBoundary) == 0;
             --j) {
            const int32_t before = orderAt(j - 1);
            if (before <= key)
                break;
            buffer.moveGlyphs(j, j + 1, j - 1);
            const uint32_t a = buffer.positionWord0(j - 1), b = buffer.positionWord0(j);
            buffer.setPositionWord0(j - 1, (a & ~kTextOffsetMask) | (b & kTextOffsetMask));
            buffer.setPositionWord0(j, (b & ~kTextOffsetMask) | (a & kTextOffsetMask));
        }
    }
}

} // namespace textlayout
