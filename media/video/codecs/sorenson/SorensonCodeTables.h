#pragma once
// The variable-length codes of the H.263-style bitstream (the tables of
// ITU-T H.263: MCBPC for I and P pictures, CBPY, MVD and TCOEF), their
// lookup trees, shared by every decoder under a plain reference count, and
// the zig-zag scan.

#include <cstdint>

namespace media::video {

struct SorensonCode {
    uint8_t length;
    uint16_t code;
};

// A code list: symbols firstSymbol, firstSymbol + 1, ... in table order.
struct SorensonCodeList {
    const SorensonCode* codes;
    int32_t count;
    int32_t firstSymbol;
};

// One entry of a 256-entry lookup level: a symbol and its code's whole
// length, or (nextLevel non-zero) the level that reads the next 8 bits.
// Length 0 without a next level: no code starts so.
struct SorensonCodeEntry {
    int16_t symbol;
    uint8_t length;
    uint8_t nextLevel;
};

struct SorensonCodeTree {
    SorensonCodeEntry* levels = nullptr;   // levelCount x 256 entries, level 0 first
    int32_t levelCount = 0;
};

struct SorensonCodeTrees {
    SorensonCodeTree mcbpcIntra;   // 9 symbols; 8 is stuffing
    SorensonCodeTree mcbpcInter;   // 21 symbols, 4 x type + CBPC; 20 is stuffing
    SorensonCodeTree cbpy;         // 16 symbols, the intra reading of the pattern
    SorensonCodeTree mvd;          // values -32..31 in half pixels
    SorensonCodeTree tcoef;        // 0..57 LAST = 0, 58..101 LAST = 1, 102 escape
};

constexpr int32_t kMcbpcIntraStuffing = 8;
constexpr int32_t kMcbpcInterStuffing = 20;
constexpr int32_t kTcoefFirstLast = 58;
constexpr int32_t kTcoefEscape = 102;

SorensonCodeList mcbpcIntraCodes();
SorensonCodeList mcbpcInterCodes();
SorensonCodeList cbpyCodes();
SorensonCodeList mvdCodes();
SorensonCodeList tcoefCodes();

// RUN and LEVEL of the TCOEF symbols 0..101.
extern const uint8_t kTcoefRun[102];
extern const uint8_t kTcoefLevel[102];

// Scan position to raster index of an 8x8 block.
extern const uint8_t kZigzag[64];

// Builds one lookup tree from a code list; false (nothing allocated) on
// exhausted memory or a list that is not a prefix code.
bool buildCodeTree(const SorensonCodeList& list, SorensonCodeTree& tree);
void freeCodeTree(SorensonCodeTree& tree);

// The process-wide trees: a reference is taken by every decoder core (the
// first builds them); the last release frees them. Null when they could not
// be built. Not locked: callers serialise creation and destruction.
const SorensonCodeTrees* sorensonAcquireCodeTables();
// Drops one reference and returns what is left (0 or less: freed).
int32_t sorensonReleaseCodeTables();
// The trees' generation: a new one begins when an abort takes them away.
uint32_t sorensonCodeTablesGeneration();
// Frees the trees whoever holds them (the heap aborts for lack of memory)
// and begins a new generation: the cores of the old one decode no more,
// and their release no longer counts against trees built since.
void sorensonAbortCodeTables();

}
