/*
 * Holds the variable-length codes of the codec and turns them into lookup trees for reading. The
 * writer uses the code lists directly, while readCode walks trees that buildCodeTree expands from
 * the same lists, so a changed code reaches both directions. One set of trees is shared by all
 * holders: the first acquire builds it, the last release frees it, and an abort drops it whatever
 * the count. A pointer from acquire is good only while its reference is held and no abort has
 * happened.
 */
#include "media/video/codecs/sorenson/SorensonCodeTables.h"

#include "media/video/codecs/CodecMemory.h"

#include <array>

namespace media::video {

namespace {

// Each entry is { length in bits, code value }, so { 3, 1 } is the bits 001. The symbol is the
// index in the table, which makes the order of entries part of the format.
constexpr SorensonCode kMcbpcIntra[9] = {
    { 1, 1 }, { 3, 1 }, { 3, 2 }, { 3, 3 }, { 4, 1 }, { 6, 1 }, { 6, 2 }, { 6, 3 }, { 9, 1 },
};

constexpr SorensonCode kMcbpcInter[21] = {
    { 1, 1 }, { 4, 3 }, { 4, 2 }, { 6, 5 },   // INTER
    { 3, 3 }, { 7, 7 }, { 7, 6 }, { 9, 5 },   // INTER+Q
    { 3, 2 }, { 7, 5 }, { 7, 4 }, { 8, 5 },   // INTER4V
    { 5, 3 }, { 8, 4 }, { 8, 3 }, { 7, 3 },   // INTRA
    { 6, 4 }, { 9, 4 }, { 9, 3 }, { 9, 2 },   // INTRA+Q
    { 9, 1 },                                 // stuffing
};

constexpr SorensonCode kCbpy[16] = {
    { 4, 3 }, { 5, 5 }, { 5, 4 }, { 4, 9 }, { 5, 3 }, { 4, 7 }, { 6, 2 }, { 4, 11 },
    { 5, 2 }, { 6, 3 }, { 4, 5 }, { 4, 10 }, { 4, 4 }, { 4, 8 }, { 4, 6 }, { 2, 3 },
};

// The code of a vector difference's magnitude 0..32 half pixels; a sign bit
// (1 = negative) follows every magnitude but 0.
constexpr SorensonCode kMvdMagnitude[33] = {
    { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 6, 3 }, { 7, 5 }, { 7, 4 }, { 7, 3 }, { 9, 11 }, { 9, 10 }, { 9, 9 },
    { 10, 17 }, { 10, 16 }, { 10, 15 }, { 10, 14 }, { 10, 13 }, { 10, 12 }, { 10, 11 }, { 10, 10 }, { 10, 9 }, { 10, 8 }, { 10, 7 },
    { 10, 6 }, { 10, 5 }, { 10, 4 }, { 11, 7 }, { 11, 6 }, { 11, 5 }, { 11, 4 }, { 11, 3 }, { 11, 2 }, { 12, 3 }, { 12, 2 },
};

// Expands the magnitudes into one code per signed value from -32 to 31, with the sign appended as
// the lowest bit. Magnitude 2 is { 3, 1 }, so +2 becomes 0010 and -2 becomes 0011, both 4 bits
// long. Magnitude 32 occurs only as -32.
constexpr std::array<SorensonCode, 64> mvdTable()
{
    std::array<SorensonCode, 64> codes {};
    for (int value = -32; value < 32; ++value) {
        const int magnitude = value < 0 ? -value : value;
        const SorensonCode m = kMvdMagnitude[magnitude];
        // Zero has no sign bit and keeps its code unchanged.
        codes[size_t(value + 32)] = value == 0 ? m : SorensonCode { uint8_t(m.length + 1), uint16_t(m.code << 1 | (value < 0 ? 1 : 0)) };
    }
    return codes;
}

constexpr std::array<SorensonCode, 64> kMvd = mvdTable();

// Without the sign bit that follows every event.
constexpr SorensonCode kTcoef[103] = {
    // LAST = 0
    { 2, 0x2 }, { 4, 0xf }, { 6, 0x15 }, { 7, 0x17 }, { 8, 0x1f }, { 9, 0x25 }, { 9, 0x24 }, { 10, 0x21 }, { 10, 0x20 }, { 11, 0x7 },
    { 11, 0x6 }, { 11, 0x20 }, { 3, 0x6 }, { 6, 0x14 }, { 8, 0x1e }, { 10, 0xf }, { 11, 0x21 }, { 12, 0x50 }, { 4, 0xe }, { 8, 0x1d },
    { 10, 0xe }, { 12, 0x51 }, { 5, 0xd }, { 9, 0x23 }, { 10, 0xd }, { 5, 0xc }, { 9, 0x22 }, { 12, 0x52 }, { 5, 0xb }, { 10, 0xc },
    { 12, 0x53 }, { 6, 0x13 }, { 10, 0xb }, { 12, 0x54 }, { 6, 0x12 }, { 10, 0xa }, { 6, 0x11 }, { 10, 0x9 }, { 6, 0x10 }, { 10, 0x8 },
    { 7, 0x16 }, { 12, 0x55 }, { 7, 0x15 }, { 7, 0x14 }, { 8, 0x1c }, { 8, 0x1b }, { 9, 0x21 }, { 9, 0x20 }, { 9, 0x1f }, { 9, 0x1e },
    { 9, 0x1d }, { 9, 0x1c }, { 9, 0x1b }, { 9, 0x1a }, { 11, 0x22 }, { 11, 0x23 }, { 12, 0x56 }, { 12, 0x57 },
    // LAST = 1
    { 4, 0x7 }, { 9, 0x19 }, { 11, 0x5 }, { 6, 0xf }, { 11, 0x4 }, { 6, 0xe }, { 6, 0xd }, { 6, 0xc }, { 7, 0x13 }, { 7, 0x12 },
    { 7, 0x11 }, { 7, 0x10 }, { 8, 0x1a }, { 8, 0x19 }, { 8, 0x18 }, { 8, 0x17 }, { 8, 0x16 }, { 8, 0x15 }, { 8, 0x14 }, { 8, 0x13 },
    { 9, 0x18 }, { 9, 0x17 }, { 9, 0x16 }, { 9, 0x15 }, { 9, 0x14 }, { 9, 0x13 }, { 9, 0x12 }, { 9, 0x11 }, { 10, 0x7 }, { 10, 0x6 },
    { 10, 0x5 }, { 10, 0x4 }, { 11, 0x24 }, { 11, 0x25 }, { 11, 0x26 }, { 11, 0x27 }, { 12, 0x58 }, { 12, 0x59 }, { 12, 0x5a }, { 12, 0x5b },
    { 12, 0x5c }, { 12, 0x5d }, { 12, 0x5e }, { 12, 0x5f },
    // ESCAPE
    { 7, 0x3 },
};

// gTrees owns its entry arrays while gTreeReferences is above zero. The generation counts aborts,
// not ordinary releases.
SorensonCodeTrees gTrees;
int32_t gTreeReferences = 0;
uint32_t gTreeGeneration = 0;

// The first 'bits' bits of a code.
uint32_t prefixOf(const SorensonCode& c, int bits) { return uint32_t(c.code) >> (c.length - bits); }

}

// The run for each symbol of kTcoef, read together with kTcoefLevel at the same index. Symbol 13
// has run 1 and level 2, and its code is { 6, 0x14 }. Symbols from 58 on are the LAST = 1 events;
// the escape, symbol 102, has no entry in either table and must be handled before the lookup.
const uint8_t kTcoefRun[102] = {
    // LAST = 0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5,
    5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
    // LAST = 1
    0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
    27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
};

const uint8_t kTcoefLevel[102] = {
    // LAST = 0
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 1, 2, 3, 1, 2, 3, 1, 2,
    3, 1, 2, 3, 1, 2, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // LAST = 1
    1, 2, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

// Maps a scan position to a raster index: position 2 is index 8, the first coefficient of the
// second row.
const uint8_t kZigzag[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

SorensonCodeList mcbpcIntraCodes() { return { kMcbpcIntra, 9, 0 }; }
SorensonCodeList mcbpcInterCodes() { return { kMcbpcInter, 21, 0 }; }
SorensonCodeList cbpyCodes() { return { kCbpy, 16, 0 }; }
// The first symbol is -32, so callers pass and receive the signed difference itself, not a table
// index.
SorensonCodeList mvdCodes() { return { kMvd.data(), 64, -32 }; }
SorensonCodeList tcoefCodes() { return { kTcoef, 103, 0 }; }

// Works in two passes: the first numbers the levels so that one allocation can hold them all, the
// second fills in the codes. 'tree' is written only on success, and the caller then owns the
// entries.
bool buildCodeTree(const SorensonCodeList& list, SorensonCodeTree& tree)
{
    // Level 0 reads 8 bits; each 8-bit prefix of a longer code gets a level.
    uint8_t levelOfPrefix[256] = {};
    // Level 0 is the root, so a 0 in levelOfPrefix can stand for "no further level".
    int32_t levels = 1;
    for (int32_t i = 0; i < list.count; ++i) {
        const SorensonCode& c = list.codes[i];
        // Two lookups of 8 bits each can resolve no more than 16 bits.
        if (c.length == 0 || c.length > 16)
            return false;
        if (c.length > 8 && !levelOfPrefix[prefixOf(c, 8)])
            levelOfPrefix[prefixOf(c, 8)] = uint8_t(levels++);
    }
    // Entries that no code claims must read as zero: the overlap test below and readCode both take
    // length 0 to mean an empty entry.
    auto* entries = static_cast<SorensonCodeEntry*>(codecAlloc(size_t(levels) * 256 * sizeof(SorensonCodeEntry)));
    if (!entries)
        return false;
    for (int prefix = 0; prefix < 256; ++prefix)
        entries[prefix].nextLevel = levelOfPrefix[prefix];
    for (int32_t i = 0; i < list.count; ++i) {
        const SorensonCode& c = list.codes[i];
        const SorensonCodeEntry entry { int16_t(list.firstSymbol + i), c.length, 0 };
        SorensonCodeEntry* level = entries;
        int bits = c.length;
        uint32_t code = c.code;
        // The root consumes the first 8 bits, so only the rest indexes the second level. For { 11,
        // 0x7 } the prefix is 0, and 3 bits of value 7 remain.
        if (c.length > 8) {
            level = entries + size_t(levelOfPrefix[prefixOf(c, 8)]) * 256;
            bits = c.length - 8;
            code &= (1u << bits) - 1;
        }
        // A code fills every entry that begins with its bits, so the bits after it do not affect
        // the lookup. { 2, 0x2 } fills 128 to 191 of the root; the 3 remaining bits above fill 224
        // to 255 of their level.
        const uint32_t first = code << (8 - bits), span = 1u << (8 - bits);
        for (uint32_t k = first; k < first + span; ++k) {
            // Two codes claiming one entry, or a short code over a longer
            // one's level: not a prefix code.
            if (level[k].length || (level == entries && level[k].nextLevel)) {
                codecFree(entries);
                return false;
            }
            // The stored length is that of the whole code, both levels included, because readCode
            // advances by it.
            level[k] = entry;
        }
    }
    tree.levels = entries;
    tree.levelCount = levels;
    return true;
}

void freeCodeTree(SorensonCodeTree& tree)
{
    codecFree(tree.levels);
    // Clears the pointer along with the count, so no reference to freed entries stays behind.
    tree = {};
}

const SorensonCodeTrees* sorensonAcquireCodeTables()
{
    if (gTreeReferences <= 0) {
        // Building into a local set leaves gTrees untouched if a tree fails; the trees finished
        // before the failure are then freed.
        SorensonCodeTrees built;
        const bool ok = buildCodeTree(mcbpcIntraCodes(), built.mcbpcIntra) && buildCodeTree(mcbpcInterCodes(), built.mcbpcInter) &&
                        buildCodeTree(cbpyCodes(), built.cbpy) && buildCodeTree(mvdCodes(), built.mvd) && buildCodeTree(tcoefCodes(), built.tcoef);
        if (!ok) {
            for (SorensonCodeTree* t : { &built.mcbpcIntra, &built.mcbpcInter, &built.cbpy, &built.mvd, &built.tcoef })
                freeCodeTree(*t);
            return nullptr;
        }
        // The entry arrays pass to gTrees here, so 'built' must not be freed on this path.
        gTrees = built;
        gTreeReferences = 0;
    }
    ++gTreeReferences;
    return &gTrees;
}

int32_t sorensonReleaseCodeTables()
{
    // A release without a matching acquire changes nothing, which keeps the count from going
    // negative.
    if (gTreeReferences <= 0)
        return 0;
    // The last release frees the trees, and the next acquire builds them again.
    if (--gTreeReferences == 0)
        for (SorensonCodeTree* t : { &gTrees.mcbpcIntra, &gTrees.mcbpcInter, &gTrees.cbpy, &gTrees.mvd, &gTrees.tcoef })
            freeCodeTree(*t);
    return gTreeReferences;
}

// A holder that noted this value when acquiring can tell from a change that an abort has taken its
// reference away.
uint32_t sorensonCodeTablesGeneration() { return gTreeGeneration; }

void sorensonAbortCodeTables()
{
    // With a count of zero the trees have already been freed or were never built. Otherwise they
    // go at once, even if several holders remain, and their pointers must not be used again.
    if (gTreeReferences > 0)
        for (SorensonCodeTree* t : { &gTrees.mcbpcIntra, &gTrees.mcbpcInter, &gTrees.cbpy, &gTrees.mvd, &gTrees.tcoef })
            freeCodeTree(*t);
    gTreeReferences = 0;
    ++gTreeGeneration;
}

}
