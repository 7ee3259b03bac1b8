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

extern const RangeTable kTableB;  // grapheme class, script
extern const RangeTable kTableC;  // line-break class, word-break class
extern const RangeTable kTableD;  // bidi class
extern const RangeTable kTableE;  // East Asian width
extern const RangeTable kTableG;  // White_Space
extern const RangeTable kTableH;  // default-ignorable, variation selectors

} // namespace fontengine
