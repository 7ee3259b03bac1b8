#pragma once
// The generated Unicode 5.1 range tables (UnicodeTables.cpp, written by
// tools/unicodetables/make_unicode_tables.py) with their window ends.

#include <cstdint>

namespace fontengine {

struct RangeTable {
    const uint32_t* entries;
    int32_t window1End;  // last entry that can hold a code point below 128
    int32_t window2End;  // last entry that can hold one of 128-255
    int32_t count;       // with the terminator at 0x110000
};

extern const RangeTable kTableA;  // general category (1, 2: alternating Lu/Ll)
extern const RangeTable kTableB;  // grapheme class, script
extern const RangeTable kTableC;  // line-break class, word-break class
extern const RangeTable kTableD;  // bidi class
extern const RangeTable kTableE;  // East Asian width
extern const RangeTable kTableF;  // joining type
extern const RangeTable kTableG;  // White_Space
extern const RangeTable kTableH;  // default-ignorable, variation selectors
extern const RangeTable kTableCase;  // case mapping kind and parameter

// The case data behind kinds 4-6 of kTableCase: differences, the output
// units of special entries (upper, title, lower in a row) and the special
// entries, two words each (the default mapping, then the one used when the
// first word's condition mask meets the caller's flags).
extern const int32_t kCaseDeltas[];
extern const int32_t kCaseDeltaCount;
extern const uint16_t kCaseSequences[];
extern const int32_t kCaseSequenceCount;
extern const uint32_t kCaseSpecials[];
extern const int32_t kCaseSpecialCount;  // pairs of words

// Mirroring: M1 holds c for which c and c + 1 mirror each other, M2 the
// other pairs as mirror << 16 | c, both sorted by c.
extern const uint16_t kMirrorM1[];
extern const int32_t kMirrorM1Count;
extern const uint32_t kMirrorM2[];
extern const int32_t kMirrorM2Count;

// The composition trie, its root node at word 0: a header (child count in
// bits 16-31, the composed code point or 0xFFFF in bits 0-15), then one
// word per child (its code point in bits 16-31; with bit 15 set, bits 0-14
// index the child node, else bits 0-15 are the composed code point of a
// leaf).
extern const uint32_t kCompositionTrie[];
extern const int32_t kCompositionTrieSize;

} // namespace fontengine
