#pragma once
// The line-break and word-boundary machines of UnicodeProps, over any class
// getter: a callable taking a unit's index and giving its class. The
// ClassSource iterators of UnicodeProps are these; a caller that knows its
// getter at compile time has it inlined instead of called per unit.

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <cstdint>

namespace fontengine::breakmachines {

// Line-break pair values, one row per class before the break, one digit per
// class after it in the order OP CL QU GL | NS EX SY IS | PR PO NU AL |
// ID IN HY BA | BB B2 ZW CM | WJ H2 H3 JL | JV JT CB.
// 0 no break, 1 break, 2 break only after spaces, 3 break only without them.
inline constexpr const char* kPairRows[27] = {
    "0000 0000 0000 0000 0000 0000 000", // OP
    "1022 0000 2211 1122 1102 0111 111", // CL
    "0022 2000 2222 2222 2202 0222 222", // QU
    "2022 2000 2222 2222 2202 0222 222", // GL
    "1022 2000 1111 1122 1102 0111 111", // NS
    "1022 2000 1111 1122 1102 0111 111", // EX
    "1022 2000 1121 1122 1102 0111 111", // SY
    "1022 2000 1122 1122 1102 0111 111", // IS
    "2022 2000 1122 2122 1102 0222 221", // PR
    "2022 2000 1122 1122 1102 0111 111", // PO
    "1022 2000 2222 1222 1102 0111 111", // NU
    "1022 2000 1122 1222 1102 0111 111", // AL
    "1022 2000 1211 1222 1102 0111 111", // ID
    "1022 2000 1111 1222 1102 0111 111", // IN
    "1021 2000 1121 1122 1102 0111 111", // HY
    "1021 2000 1111 1122 1102 0111 111", // BA
    "2022 2000 2222 2222 2202 0222 221", // BB
    "1022 2000 1111 1122 1002 0111 111", // B2
    "1311 1333 1111 1111 1101 3111 111", // ZW
    "1022 2000 1122 1222 1102 0111 111", // CM
    "2022 2000 2222 2222 2202 0222 222", // WJ
    "1022 2000 1211 1222 1102 0111 221", // H2
    "1022 2000 1211 1222 1102 0111 121", // H3
    "1022 2000 1211 1222 1102 0222 211", // JL
    "1022 2000 1211 1222 1102 0111 221", // JV
    "1022 2000 1211 1222 1102 0111 121", // JT
    "1022 1000 1111 1111 1102 0111 111", // CB
};

struct PairTable {
    uint8_t v[27][27];
};

constexpr PairTable makePairTable()
{
    PairTable t {};
    for (int r = 0; r < 27; ++r) {
        int column = 0;
        for (const char* p = kPairRows[r]; *p; ++p)
            if (*p != ' ')
                t.v[r][column++] = uint8_t(*p - '0');
    }
    return t;
}

inline constexpr PairTable kPairs = makePairTable();

constexpr bool rowsWellFormed()
{
    for (int r = 0; r < 27; ++r) {
        int digits = 0;
        for (const char* p = kPairRows[r]; *p; ++p) {
            if (*p == ' ')
                continue;
            if (*p < '0' || *p > '3')
                return false;
            ++digits;
        }
        if (digits != 27)
            return false;
    }
    return true;
}
static_assert(rowsWellFormed());


// The word-boundary machine over the 13 word-break classes (columns:
// ExtendNumLet Format Katakana ALetter MidLetter MidNum Numeric Other CR LF
// Extend MidNumLet Newline). States: 0 start, 1 after letters, 2 after
// digits, 3 after katakana, 4 after a connector, 5 after anything else,
// 6 after CR, 7 after a line end, 8 letters then a middle mark (tentative),
// 9 digits then a middle mark (tentative). kEndBefore ends the word before the unit, kBackUp backs up to the middle
// mark; kMark marks the unit's position. Format and
// Extend keep the state of the unit before them.
constexpr uint8_t kEndBefore = 18;
constexpr uint8_t kBackUp = 19;
constexpr uint8_t kMark = 0x80;
inline constexpr uint8_t kWordTable[10][13] = {
    {4, 5, 3, 1, 5, 5, 2, 5, 6, 7, 5, 5, 7},
    {4, 1, kEndBefore, 1, 8 | kMark, kEndBefore, 2, kEndBefore, kEndBefore, kEndBefore, 1, 8 | kMark, kEndBefore},
    {4, 2, kEndBefore, 1, kEndBefore, 9 | kMark, 2, kEndBefore, kEndBefore, kEndBefore, 2, 9 | kMark, kEndBefore},
    {4, 3, 3, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, 3, kEndBefore, kEndBefore},
    {4, 4, 3, 1, kEndBefore, kEndBefore, 2, kEndBefore, kEndBefore, kEndBefore, 4, kEndBefore, kEndBefore},
    {kEndBefore, 5, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, 5, kEndBefore, kEndBefore},
    {kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, 7, kEndBefore, kEndBefore, kEndBefore},
    {kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore, kEndBefore},
    {kBackUp, 8, kBackUp, 1, kBackUp, kBackUp, kBackUp, kBackUp, kBackUp, kBackUp, 8, kBackUp, kBackUp},
    {kBackUp, 9, kBackUp, kBackUp, kBackUp, kBackUp, 2, kBackUp, kBackUp, kBackUp, 9, kBackUp, kBackUp},
};
constexpr int kWordTentativeFirst = 8;

// UnicodeProps::lineBreakIterator over the getter.
template <class ClassAt>
int32_t nextLineBreak(int32_t start, int32_t end, ClassAt&& classAt, int* status)
{
    auto lineClass = [&](int32_t index) {
        const int c = classAt(index);
        if (c < 0 || c >= kLineBreakClassCount || c >= kLbAI)
            return int(kLbAL);  // AI, SA, SG, XX and anything unknown
        return c;
    };
    int unused;
    int& kind = status ? *status : unused;
    kind = kBreakMandatory;
    if (start >= end)
        return end;
    int c = lineClass(start);
    bool spaces = false;
    if (c == kLbSP) {
        c = kLbWJ;
        spaces = true;
    } else if (c == kLbBK || c == kLbLF || c == kLbNL) {
        return start + 1;
    }
    for (int32_t i = start + 1; i < end; ++i) {
        int e = lineClass(i);
        if (c == kLbCR)
            return e == kLbLF ? i + 1 : i;
        if (e == kLbCR) {
            c = kLbCR;
            continue;
        }
        if (e == kLbSP) {
            spaces = true;
            continue;
        }
        if (e == kLbBK || e == kLbLF || e == kLbNL)
            return i + 1;
        int v = kPairs.v[c][e];
        if (v == 1 || (v == 2 && spaces) || (v == 3 && !spaces)) {
            kind = kBreakAllowed;
            return i;
        }
        if (!(e == kLbCM && !spaces)) {
            c = e;
            spaces = false;
        }
    }
    return end;
}

// UnicodeProps::wordBreakIterator over the getter.
template <class ClassAt>
int32_t nextWordBoundary(int32_t position, int32_t end, ClassAt&& classAt)
{
    if (position >= end)
        return end;
    int state = 0;
    int32_t mark = position;
    for (int32_t i = position; i < end; ++i) {
        int c = classAt(i);
        if (c < 0 || c >= kWordBreakClassCount)
            c = kWbOther;
        int next = kWordTable[state][c];
        if (next == kEndBefore)
            return i;
        if (next == kBackUp)
            return mark;
        if (next & kMark) {
            mark = i;
            next &= ~kMark;
        }
        state = next;
    }
    return state >= kWordTentativeFirst ? mark : end;
}

} // namespace fontengine::breakmachines
