/*
 * Maps one code unit to its other case by trying the cheapest rule first. Latin-1 is settled at
 * once, then come blocks with a fixed distance between the cases, then blocks where capitals and
 * small letters alternate, and last a binary search in the exception table. A unit that no rule or
 * table entry covers comes back unchanged. The two directions keep separate range lists, so a
 * change to one usually needs its mirror in the other.
 */
#include "base/text/casemap/CaseMap.h"

#include "base/text/casemap/CaseMapTables.h"

#include <cstdint>

namespace base {

namespace {

constexpr bool inRange(uint32_t u, uint32_t first, uint32_t last) { return u >= first && u <= last; }
constexpr bool isOdd(uint32_t u) { return (u & 1) != 0; }
constexpr char16_t shifted(uint32_t u, int delta) { return static_cast<char16_t>(static_cast<int>(u) + delta); }

// Searches the half-open range [lo, hi), which relies on the pairs being sorted by 'from'. An
// empty table or a missing unit gives the unit itself.
char16_t searchExceptions(std::span<const CasePair> pairs, char16_t unit)
{
    size_t lo = 0;
    size_t hi = pairs.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (pairs[mid].from == unit)
            return pairs[mid].to;
        if (pairs[mid].from < unit)
            lo = mid + 1;
        else
            hi = mid;
    }
    return unit;
}

} // namespace

char16_t toUpperCaseUnit(char16_t unit)
{
    uint32_t u = unit;

    // Latin-1.
    if (u <= 0xFE) {
        // 0xE9 becomes 0xC9. 0xF7 is the division sign and has no case, and 0xDF, the sharp s,
        // lies below the range because its capital form is not 32 lower.
        if (inRange(u, 'a', 'z') || (inRange(u, 0xE0, 0xFE) && u != 0xF7))
            return shifted(u, -32);
        return unit;
    }

    // Blocks at a constant distance from their capitals.
    if (inRange(u, 0x0450, 0x045F))
        return shifted(u, -80);
    if (inRange(u, 0x0561, 0x0586))
        return shifted(u, -48);
    // 0x03C2 is the final sigma: 32 below it is the unassigned 0x03A2, so it is left to the
    // exception table.
    if (inRange(u, 0xFF41, 0xFF5A) || (inRange(u, 0x03B1, 0x03CB) && u != 0x03C2) || inRange(u, 0x0430, 0x044F))
        return shifted(u, -32);
    if (inRange(u, 0x24D0, 0x24E9))
        return shifted(u, -26);
    if (inRange(u, 0x2170, 0x217F))
        return shifted(u, -16);
    // In these Greek blocks the capitals follow the small letters, so the distance is positive:
    // 0x1F00 becomes 0x1F08.
    if (inRange(u, 0x1F00, 0x1F07) || inRange(u, 0x1F10, 0x1F15) || inRange(u, 0x1F20, 0x1F27)
        || inRange(u, 0x1F30, 0x1F37))
        return shifted(u, 8);

    // Alternating capital and small letters; the small one is odd or even by block.
    if (isOdd(u)) {
        // 0x0101 becomes 0x0100. The ranges break around units that do not pair with their
        // neighbour, such as the dotless i at 0x0131, and the odd units from 0x0483 to 0x0489 are
        // combining marks, not letters.
        if (inRange(u, 0x0101, 0x012F) || inRange(u, 0x014B, 0x0177)
            || (inRange(u, 0x0201, 0x0233) && u != 0x0221) || inRange(u, 0x03D9, 0x03EF)
            || (inRange(u, 0x0461, 0x04BF) && u != 0x0483 && u != 0x0485 && u != 0x0487 && u != 0x0489)
            || inRange(u, 0x04D1, 0x04F9) || inRange(u, 0x1E01, 0x1E95) || inRange(u, 0x1EA1, 0x1EF9))
            return shifted(u, -1);
    } else if (inRange(u, 0x013A, 0x0148)) {
        // The parity is reversed in this stretch: the even 0x013A is the small letter of 0x0139.
        return shifted(u, -1);
    }

    // Everything else.
    return searchExceptions(upperCaseExceptions(), unit);
}

char16_t toLowerCaseUnit(char16_t unit)
{
    uint32_t u = unit;

    // Latin-1.
    if (u <= 0xFE) {
        // 0xD7 is the multiplication sign, the counterpart of the 0xF7 gap in the other direction.
        if (inRange(u, 'A', 'Z') || (inRange(u, 0xC0, 0xDE) && u != 0xD7))
            return shifted(u, 32);
        return unit;
    }

    // Blocks at a constant distance from their small letters.
    if (inRange(u, 0x0400, 0x040F))
        return shifted(u, 80);
    // The second range, 0x10A0 to 0x10C5, has no mirror among the block rules of toUpperCaseUnit.
    if (inRange(u, 0x0531, 0x0556) || inRange(u, 0x10A0, 0x10C5))
        return shifted(u, 48);
    if (inRange(u, 0xFF21, 0xFF3A) || (inRange(u, 0x0391, 0x03AB) && u != 0x03A2) || inRange(u, 0x0410, 0x042F))
        return shifted(u, 32);
    if (inRange(u, 0x24B6, 0x24CF))
        return shifted(u, 26);
    if (inRange(u, 0x2160, 0x216F))
        return shifted(u, 16);
    if (inRange(u, 0x1F08, 0x1F0F) || inRange(u, 0x1F18, 0x1F1D) || inRange(u, 0x1F28, 0x1F2F)
        || inRange(u, 0x1F38, 0x1F3F))
        return shifted(u, -8);

    // Alternating capital and small letters; the capital is even or odd by block.
    if (!isOdd(u)) {
        // The even units one below the small letters listed in toUpperCaseUnit, with the same
        // gaps; 0x0100 becomes 0x0101.
        if (inRange(u, 0x0100, 0x012E) || inRange(u, 0x014A, 0x0176)
            || (inRange(u, 0x0200, 0x0232) && u != 0x0220) || inRange(u, 0x03D8, 0x03EE)
            || (inRange(u, 0x0460, 0x04BE) && u != 0x0482 && u != 0x0484 && u != 0x0486 && u != 0x0488)
            || inRange(u, 0x04D0, 0x04F8) || inRange(u, 0x1E00, 0x1E94) || inRange(u, 0x1EA0, 0x1EF8))
            return shifted(u, 1);
    } else if (inRange(u, 0x0139, 0x0147)) {
        return shifted(u, 1);
    }

    // Everything else.
    return searchExceptions(lowerCaseExceptions(), unit);
}

} // namespace base
