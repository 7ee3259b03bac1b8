#pragma once
// The usage summary of a validated TSHL program: which registers and
// components it touches, its texture and kill counts, and the runs of
// constants it reads. Built once per program; the linkage check, the
// translators and the draw checks read it instead of the tokens.

#include "render/3d/tshl/TshlProfileLimits.h"
#include "render/3d/tshl/TshlProgramBytes.h"

#include <cstdint>
#include <span>

namespace render {

struct TshlConstantRange {
    uint16_t first;
    uint16_t count;
};

struct TshlProgramInfo {
    static constexpr int kMaxConstantRanges = 8;
    static constexpr int kInternalRegisters = 4;

    uint8_t shaderType;
    uint32_t version;
    uint32_t tokenCount;
    uint32_t varyingCount;
    uint8_t samplerOperands[TshlRegisterBounds::kSamplers][8];
    uint8_t attributeMasks[TshlRegisterBounds::kAttributes];
    uint8_t varyingMasks[TshlRegisterBounds::kVaryings];
    uint8_t conditionalVaryingMasks[TshlRegisterBounds::kVaryings];
    uint8_t constantMasks[TshlRegisterBounds::kConstants];
    uint8_t outputMasks[TshlRegisterBounds::kColourOutputs];
    uint8_t temporaryMasks[TshlRegisterBounds::kTemporaries];
    uint8_t depthMask;
    uint8_t literalMasks[kInternalRegisters];
    uint8_t internalTemporaryMasks[kInternalRegisters];
    uint8_t addressMask;
    uint8_t indirectUsed;
    uint8_t trigonometryUsed;
    uint8_t discardOrComparisonUsed;
    uint8_t derivativesUsed;
    uint32_t textureCount;
    uint32_t killCount;
    uint32_t constantRangeCount;
    TshlConstantRange constantRanges[kMaxConstantRanges];

    // Fills 'info' from a program that passed validation. Any bytes are
    // safe: registers beyond the tables mark nothing and only complete
    // tokens are read.
    static void build(std::span<const uint8_t> program, TshlProgramInfo& info);
    // Marks one source's read components over 'registers' rows.
    static void markRead(TshlSource source, TshlProgramInfo& info, uint32_t registers);
    // Appends a run of constants; past the eighth, the eighth widens to
    // end where the new run ends.
    static void addConstantRange(TshlProgramInfo& info, uint16_t first, uint16_t count);
};

} // namespace render
