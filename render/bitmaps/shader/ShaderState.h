#pragma once
// The execution state of one interpreter instance, shared by the row loop
// (PixelShaderInterpreter), the operation table (ShaderOps) and image
// access (ShaderImageAccess).

#include "render/bitmaps/shader/ShaderInstruction.h"

#include <atomic>
#include <cstdint>

namespace render {

// Cursor state of an image slot. Addresses are 64-bit here, so this part of
// a slot lives beside the register space; its register cell stays inert.
struct ShaderImageCursor {
    uint8_t* cursor = nullptr;
    int64_t pixelStep = 0;
    int64_t rowStep = 0;
    uint32_t flags = 0;
};

struct ShaderBranchFrame {
    uint32_t skip = 0;
    uint32_t restart = 0;
};

struct ShaderState {
    // The program (null when none was taken) and its register space.
    const ShaderInstruction* program = nullptr;
    uint32_t recordCount = 0;
    uint32_t registerCount = 0;
    ShaderCell* cells = nullptr;

    ShaderImageDesc desc[kShaderImages];
    ShaderImageCursor stream[kShaderImages];

    int32_t width = 0;
    int32_t rows = 0;
    int32_t pixelsDone = 0;
    int32_t lanes = 0;
    int32_t laneStart = 0;
    int32_t laneEnd = 0;
    int32_t laneCounter = 0;
    int32_t imageCount = 0;

    ShaderBranchFrame* branches = nullptr;
    uint32_t branchCapacity = 0;
    uint32_t branchDepth = 0;
    uint32_t skip = 0;

    std::atomic<int32_t>* rowCounter = nullptr;
    const std::atomic<uint8_t>* cancel = nullptr;

    ShaderCell* slotCells(uint32_t image) { return cells + ShaderRegisterMap::slot(registerCount, image); }
    ShaderCell& reg(uint32_t index) { return cells[index]; }
};

// A record's handler: the index of the next record, or kShaderAbandonRow.
constexpr uint32_t kShaderAbandonRow = 0xffffffffu;
using ShaderHandler = uint32_t (*)(ShaderState&, const ShaderInstruction&, uint32_t index);

// The handler of every opcode (256 entries; unknown opcodes do nothing).
const ShaderHandler* shaderHandlers();

// Image access (ShaderImageAccess.cpp).
uint32_t shaderSample(ShaderState&, const ShaderInstruction&, uint32_t index);
uint32_t shaderWrite(ShaderState&, const ShaderInstruction&, uint32_t index);

// Round to nearest, ties to even, saturating at the int32 ends; NaN gives 0.
int32_t shaderRoundToInt(float value);

} // namespace render
