/*
 * Maps one UTF-16 unit to its upper or lower case in two stages. Both functions first try ranges
 * where the case partner lies at a fixed distance or right beside the unit, and answer those by
 * arithmetic. What is left goes to a binary search in a sorted pair table, which is expanded from
 * compact runs and checked during compilation. A unit found nowhere comes back unchanged. The
 * tables are constants, so calls share no mutable state and need no order.
 */
#include "gc/util/unicode/CaseMapping.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace KKgc {

namespace {

// A run of codes first, first + step, ... last that all map by adding delta.
struct CaseRun {
    uint16_t first;
    uint16_t last;
    uint16_t step;
    // Signed and wider than a unit, because mappings go both ways and can be far apart: 0x212A to
    // 0x006B is -8383.
    int32_t delta;
};

// First equals last, so the expansion loop runs once; the step only has to be nonzero to end it.
constexpr CaseRun single(uint16_t from, uint16_t to) { return { from, from, 1, to - from }; }
constexpr CaseRun run(uint16_t first, uint16_t last, uint16_t step, int32_t delta) { return { first, last, step, delta }; }

struct CasePair {
    uint16_t from;
    uint16_t to;
};

// Evaluated at compile time for the two constexpr tables below, so a throw here stops the build
// instead of raising an exception at run time. PairCount is part of the return type, so the caller
// states it and the body checks it.
template<size_t PairCount, size_t RunCount>
constexpr std::array<CasePair, PairCount> expandRuns(const CaseRun (&runs)[RunCount])
{
    std::array<CasePair, PairCount> pairs {};
    size_t n = 0;
    for (const CaseRun& r : runs) {
        // The run 0x0133 to 0x0137 with step 2 and delta -1 yields 0x0133 to 0x0132, 0x0135 to
        // 0x0134 and 0x0137 to 0x0136. The 32-bit counter can step past 0xFFFF without wrapping.
        for (uint32_t u = r.first; u <= r.last; u += r.step)
            pairs[n++] = { static_cast<uint16_t>(u), static_cast<uint16_t>(static_cast<int32_t>(u) + r.delta) };
    }
    // Too few pairs are caught here; too many already fail at the array access above, which is out
    // of bounds in a constant expression.
    if (n != PairCount)
        throw "pair count does not match the runs";
    // The search in lookupPair needs ascending keys. Equality is refused too, so no code can have
    // two mappings.
    for (size_t i = 1; i < n; ++i) {
        if (pairs[i - 1].from >= pairs[i].from)
            throw "runs out of order";
    }
    return pairs;
}

// Runs must stay ordered by code and may not interleave: 0x01DD maps far away, so it stands
// between two step-2 runs. Several codes may share a target, as 0x01C5 and 0x01C6 both map to
// 0x01C4.
constexpr CaseRun kUpperRuns[] = {
    single(0x00FF, 0x0178), single(0x0131, 0x0049), run(0x0133, 0x0137, 2, -1), run(0x017A, 0x017E, 2, -1),
    single(0x017F, 0x0053), run(0x0183, 0x0185, 2, -1), single(0x0188, 0x0187), single(0x018C, 0x018B),
    single(0x0192, 0x0191), single(0x0195, 0x01F6), single(0x0199, 0x0198), run(0x01A1, 0x01A5, 2, -1),
    single(0x01A8, 0x01A7), single(0x01AD, 0x01AC), single(0x01B0, 0x01AF), run(0x01B4, 0x01B6, 2, -1),
    single(0x01B9, 0x01B8), single(0x01BD, 0x01BC), single(0x01BF, 0x01F7), single(0x01C5, 0x01C4),
    single(0x01C6, 0x01C4), single(0x01C8, 0x01C7), single(0x01C9, 0x01C7), single(0x01CB, 0x01CA),
    single(0x01CC, 0x01CA), run(0x01CE, 0x01DC, 2, -1), single(0x01DD, 0x018E), run(0x01DF, 0x01EF, 2, -1),
    single(0x01F2, 0x01F1), single(0x01F3, 0x01F1), single(0x01F5, 0x01F4), run(0x01F9, 0x01FF, 2, -1),
    single(0x0253, 0x0181), single(0x0254, 0x0186), run(0x0256, 0x0257, 1, -205), single(0x0259, 0x018F),
    single(0x025B, 0x0190), single(0x0260, 0x0193), single(0x0263, 0x0194), single(0x0268, 0x0197),
    single(0x0269, 0x0196), single(0x026F, 0x019C), single(0x0272, 0x019D), single(0x0275, 0x019F),
    single(0x0280, 0x01A6), single(0x0283, 0x01A9), single(0x0288, 0x01AE), run(0x028A, 0x028B, 1, -217),
    single(0x0292, 0x01B7), single(0x0345, 0x0399), single(0x03AC, 0x0386), run(0x03AD, 0x03AF, 1, -37),
    single(0x03C2, 0x03A3), single(0x03CC, 0x038C), run(0x03CD, 0x03CE, 1, -63), single(0x03D0, 0x0392),
    single(0x03D1, 0x0398), single(0x03D5, 0x03A6), single(0x03D6, 0x03A0), single(0x03F0, 0x039A),
    single(0x03F1, 0x03A1), single(0x03F2, 0x03A3), single(0x03F5, 0x0395), run(0x04C2, 0x04C4, 2, -1),
    single(0x04C8, 0x04C7), single(0x04CC, 0x04CB), single(0x1E9B, 0x1E60), run(0x1F40, 0x1F45, 1, +8),
    run(0x1F51, 0x1F57, 2, +8), run(0x1F60, 0x1F67, 1, +8), run(0x1F70, 0x1F71, 1, +74),
    run(0x1F72, 0x1F75, 1, +86), run(0x1F76, 0x1F77, 1, +100), run(0x1F78, 0x1F79, 1, +128),
    run(0x1F7A, 0x1F7B, 1, +112), run(0x1F7C, 0x1F7D, 1, +126), run(0x1F80, 0x1F87, 1, +8),
    run(0x1F90, 0x1F97, 1, +8), run(0x1FA0, 0x1FA7, 1, +8), run(0x1FB0, 0x1FB1, 1, +8),
    single(0x1FB3, 0x1FBC), single(0x1FBE, 0x0399), single(0x1FC3, 0x1FCC), run(0x1FD0, 0x1FD1, 1, +8),
    run(0x1FE0, 0x1FE1, 1, +8), single(0x1FE5, 0x1FEC), single(0x1FF3, 0x1FFC),
};

// Not the inverse of the upper-case table. 0x0130 lowers to 0x0069, whose upper case is 0x0049, so
// converting there and back can change a unit.
constexpr CaseRun kLowerRuns[] = {
    single(0x0130, 0x0069), run(0x0132, 0x0136, 2, +1), single(0x0178, 0x00FF), run(0x0179, 0x017D, 2, +1),
    single(0x0181, 0x0253), run(0x0182, 0x0184, 2, +1), single(0x0186, 0x0254), single(0x0187, 0x0188),
    run(0x0189, 0x018A, 1, +205), single(0x018B, 0x018C), single(0x018E, 0x01DD), single(0x018F, 0x0259),
    single(0x0190, 0x025B), single(0x0191, 0x0192), single(0x0193, 0x0260), single(0x0194, 0x0263),
    single(0x0196, 0x0269), single(0x0197, 0x0268), single(0x0198, 0x0199), single(0x019C, 0x026F),
    single(0x019D, 0x0272), single(0x019F, 0x0275), run(0x01A0, 0x01A4, 2, +1), single(0x01A6, 0x0280),
    single(0x01A7, 0x01A8), single(0x01A9, 0x0283), single(0x01AC, 0x01AD), single(0x01AE, 0x0288),
    single(0x01AF, 0x01B0), run(0x01B1, 0x01B2, 1, +217), run(0x01B3, 0x01B5, 2, +1),
    single(0x01B7, 0x0292), single(0x01B8, 0x01B9), single(0x01BC, 0x01BD), single(0x01C4, 0x01C6),
    single(0x01C5, 0x01C6), single(0x01C7, 0x01C9), single(0x01C8, 0x01C9), single(0x01CA, 0x01CC),
    run(0x01CB, 0x01DB, 2, +1), run(0x01DE, 0x01EE, 2, +1), single(0x01F1, 0x01F3),
    run(0x01F2, 0x01F4, 2, +1), single(0x01F6, 0x0195), single(0x01F7, 0x01BF), run(0x01F8, 0x01FE, 2, +1),
    single(0x0386, 0x03AC), run(0x0388, 0x038A, 1, +37), single(0x038C, 0x03CC),
    run(0x038E, 0x038F, 1, +63), single(0x03F4, 0x03B8), run(0x04C1, 0x04C3, 2, +1), single(0x04C7, 0x04C8),
    single(0x04CB, 0x04CC), run(0x1F48, 0x1F4D, 1, -8), run(0x1F59, 0x1F5F, 2, -8),
    run(0x1F68, 0x1F6F, 1, -8), run(0x1F88, 0x1F8F, 1, -8), run(0x1F98, 0x1F9F, 1, -8),
    run(0x1FA8, 0x1FAF, 1, -8), run(0x1FB8, 0x1FB9, 1, -8), run(0x1FBA, 0x1FBB, 1, -74),
    single(0x1FBC, 0x1FB3), run(0x1FC8, 0x1FCB, 1, -86), single(0x1FCC, 0x1FC3), run(0x1FD8, 0x1FD9, 1, -8),
    run(0x1FDA, 0x1FDB, 1, -100), run(0x1FE8, 0x1FE9, 1, -8), run(0x1FEA, 0x1FEB, 1, -112),
    single(0x1FEC, 0x1FE5), run(0x1FF8, 0x1FF9, 1, -128), run(0x1FFA, 0x1FFB, 1, -126),
    single(0x1FFC, 0x1FF3), single(0x2126, 0x03C9), single(0x212A, 0x006B), single(0x212B, 0x00E5),
};

// The numbers count expanded pairs, not runs, and have to change whenever a run gains or loses a
// code.
constexpr auto kUpperPairs = expandRuns<166>(kUpperRuns);
constexpr auto kLowerPairs = expandRuns<157>(kLowerRuns);

template<size_t N>
uint16_t lookupPair(const std::array<CasePair, N>& pairs, uint16_t u)
{
    // Finds the first key not below u, which may be the end or a larger key; only an exact match
    // maps.
    auto it = std::lower_bound(pairs.begin(), pairs.end(), u, [](const CasePair& p, uint16_t key) { return p.from < key; });
    return it != pairs.end() && it->from == u ? it->to : u;
}

inline bool inRange(uint16_t u, uint16_t first, uint16_t last) { return u >= first && u <= last; }
inline bool isOdd(uint16_t u) { return u & 1; }

// Alternating upper/lower pairs: the lower case is the odd code.
bool isOddOfUpperPair(uint16_t u)
{
    if (!isOdd(u))
        return false;
    // The gaps are codes whose even neighbour is not their capital, such as the combining marks
    // among 0x0483 to 0x0489. 0x0131 also lies outside, since its capital is 0x0049 and comes from
    // the table.
    return inRange(u, 0x0101, 0x012F) || inRange(u, 0x014B, 0x0177)
        || (inRange(u, 0x0201, 0x0233) && u != 0x0221) || inRange(u, 0x03D9, 0x03EF)
        || (inRange(u, 0x0461, 0x04BF) && u != 0x0483 && u != 0x0485 && u != 0x0487 && u != 0x0489)
        || inRange(u, 0x04D1, 0x04F9) || inRange(u, 0x1E01, 0x1E95) || inRange(u, 0x1EA1, 0x1EF9);
}

// Mirrors isOddOfUpperPair with each range and exception one code lower, so a change to one
// belongs in the other as well.
bool isEvenOfLowerPair(uint16_t u)
{
    if (isOdd(u))
        return false;
    return inRange(u, 0x0100, 0x012E) || inRange(u, 0x014A, 0x0176)
        || (inRange(u, 0x0200, 0x0232) && u != 0x0220) || inRange(u, 0x03D8, 0x03EE)
        || (inRange(u, 0x0460, 0x04BE) && u != 0x0482 && u != 0x0484 && u != 0x0486 && u != 0x0488)
        || inRange(u, 0x04D0, 0x04F8) || inRange(u, 0x1E00, 0x1E94) || inRange(u, 0x1EA0, 0x1EF8);
}

} // namespace

uint16_t toUpperCaseUnit(uint16_t u)
{
    // The limit is 0xFE and not 0xFF because 0x00FF has its capital at 0x0178, in the table.
    if (u <= 0xFE) {
        // 0xF7 is the division sign in the middle of the letters; subtracting 32 would turn it
        // into 0xD7, the multiplication sign.
        bool lower = inRange(u, 'a', 'z') || (inRange(u, 0xE0, 0xFE) && u != 0xF7);
        return lower ? static_cast<uint16_t>(u - 32) : u;
    }
    if (inRange(u, 0x0450, 0x045F))
        return u - 80;
    if (inRange(u, 0x0561, 0x0586))
        return u - 48;
    // 0x03C2, the final sigma, would land on the unassigned 0x03A2. Leaving it out lets it reach
    // its table entry, 0x03A3, which it shares with 0x03C3.
    if (inRange(u, 0xFF41, 0xFF5A) || (inRange(u, 0x03B1, 0x03CB) && u != 0x03C2) || inRange(u, 0x0430, 0x044F))
        return u - 32;
    if (inRange(u, 0x24D0, 0x24E9))
        return u - 26;
    if (inRange(u, 0x2170, 0x217F))
        return u - 16;
    if (inRange(u, 0x1F00, 0x1F07) || inRange(u, 0x1F10, 0x1F15) || inRange(u, 0x1F20, 0x1F27) || inRange(u, 0x1F30, 0x1F37))
        return u + 8;
    // From 0x0139 to 0x0148 the parity is reversed: capitals are odd, so 0x013A maps to 0x0139.
    if (isOddOfUpperPair(u) || (inRange(u, 0x013A, 0x0148) && !isOdd(u)))
        return u - 1;
    return lookupPair(kUpperPairs, u);
}

uint16_t toLowerCaseUnit(uint16_t u)
{
    if (u <= 0xFE) {
        bool upper = inRange(u, 'A', 'Z') || (inRange(u, 0xC0, 0xDE) && u != 0xD7);
        return upper ? static_cast<uint16_t>(u + 32) : u;
    }
    if (inRange(u, 0x0400, 0x040F))
        return u + 80;
    // The second range, the Georgian capitals, goes one way only: 0x10A0 becomes 0x10D0, which
    // toUpperCaseUnit leaves alone.
    if (inRange(u, 0x0531, 0x0556) || inRange(u, 0x10A0, 0x10C5))
        return u + 48;
    // 0x03A2 is unassigned and would otherwise become the final sigma 0x03C2.
    if (inRange(u, 0xFF21, 0xFF3A) || (inRange(u, 0x0391, 0x03AB) && u != 0x03A2) || inRange(u, 0x0410, 0x042F))
        return u + 32;
    if (inRange(u, 0x24B6, 0x24CF))
        return u + 26;
    if (inRange(u, 0x2160, 0x216F))
        return u + 16;
    if (inRange(u, 0x1F08, 0x1F0F) || inRange(u, 0x1F18, 0x1F1D) || inRange(u, 0x1F28, 0x1F2F) || inRange(u, 0x1F38, 0x1F3F))
        return u - 8;
    if (isEvenOfLowerPair(u) || (inRange(u, 0x0139, 0x0147) && isOdd(u)))
        return u + 1;
    return lookupPair(kLowerPairs, u);
}

} // namespace KKgc
