#pragma once
// The program constants of a 3D draw in GL: each register compared with
// what the linked program had uploaded last and only changed ones sent,
// the vertex constants of an array program in runs of consecutive
// registers, and the y-flip uniform by the target's orientation.

#include "render/3d/core/Context3DState.h"

#include <cstdint>

namespace render {

// What a linked program was sent last. Nothing counts as sent before the
// first upload.
struct GLProgramConstants {
    bool sent = false;
    float vertex[Context3DState::kVertexRegisters][4] = {};
    float fragment[Context3DState::kFragmentRegisters][4] = {};
    float yFlip = 0;
};

// Uploads to the program in use through its constant location table
// (GlslProgram's); registers without a location are skipped.
void uploadProgramConstants(const int32_t* locations, const Context3DState& state, bool flipped,
                            GLProgramConstants& sent);

} // namespace render
