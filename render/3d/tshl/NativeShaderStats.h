#pragma once
// Instruction slots, registers and dependent texture reads of a native
// token list, and their check against the limits of a baseline profile.

#include "render/3d/tshl/NativeTokenList.h"

#include <cstdint>

namespace render {

struct TshlErrorRecord;

struct NativeShaderStats {
    int32_t slots = 0;
    int32_t fragmentSlotLimit = 0;
    int32_t vertexSlotLimit = 0;
    int32_t arithmeticSlots = 0;
    int32_t arithmeticSlotLimit = 0;
    int32_t textureSlots = 0;
    int32_t textureSlotLimit = 0;
    int32_t constants = 0;
    int32_t fragmentConstantLimit = 0;
    int32_t vertexConstantLimit = 0;
    int32_t temporaries = 0;
    int32_t temporaryLimit = 0;
    int32_t inputs = 0;
    int32_t inputLimit = 0;
    int32_t dependentReads = 0;
    int32_t dependentReadLimit = 0;

    // Clears the counts and fills them from 'tokens' (the version token
    // first). Never reads past the list, whatever the parameter counts say.
    static void count(const NativeTokenList& tokens, NativeShaderStats& stats);
    // 1 when every count is within its limit; otherwise records (and raises
    // unless deferred) one of the native limit errors and answers 0.
    static int check(const NativeShaderStats& stats, TshlErrorRecord& record, bool vertex);
    // The limits of the constrained or the ordinary baseline profile.
    void setLimits(bool constrained);
};

} // namespace render
