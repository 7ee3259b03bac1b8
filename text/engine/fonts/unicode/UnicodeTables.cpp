// Written by tools/unicodetables/make_unicode_tables.py from the Unicode 5.1
// data package; do not edit.

#include "text/engine/fonts/unicode/UnicodeTables.h"

namespace fontengine {

// White_Space: bit 21.
const uint32_t kTableGEntries[24] = {
    0x00000000, 0x00200009, 0x0000000E, 0x00200020, 0x00000021, 0x00200085,
    0x00000086, 0x002000A0, 0x000000A1, 0x00201680, 0x00001681, 0x0020180E,
    0x0000180F, 0x00202000, 0x0000200B, 0x00202028, 0x0000202A, 0x0020202F,
    0x00002030, 0x0020205F, 0x00002060, 0x00203000, 0x00003001, 0x00110000,
};
const RangeTable kTableG = {kTableGEntries, 4, 8, 24};

// Bits 21-22: 1 default-ignorable, 3 variation selector.
const uint32_t kTableHEntries[34] = {
    0x00000000, 0x002000AD, 0x000000AE, 0x0020034F, 0x00000350, 0x0020115F,
    0x00001161, 0x002017B4, 0x000017B6, 0x0060180B, 0x0000180E, 0x0020200B,
    0x00002010, 0x0020202A, 0x0000202F, 0x00202060, 0x00002070, 0x00203164,
    0x00003165, 0x0060FE00, 0x0000FE10, 0x0020FEFF, 0x0000FF00, 0x0020FFA0,
    0x0000FFA1, 0x0020FFF0, 0x0000FFF9, 0x0021D173, 0x0001D17B, 0x002E0000,
    0x006E0100, 0x002E01F0, 0x000E1000, 0x00110000,
};
const RangeTable kTableH = {kTableHEntries, 0, 2, 34};

} // namespace fontengine
