/*
 * Sends the shader constants of one draw to the GL program in use, leaving out registers whose
 * value it already holds. The location table tells which registers exist and how far the vertex
 * and fragment loops run, and the sent record is both compared with and updated, so both have to
 * belong to the same linked program. glUniform writes to the current program, so the caller makes
 * it current first.
 */
#include "render/3d/gl/GLProgramConstants.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/tshl/GlslProgram.h"

#include <cstring>

namespace render {

namespace {

namespace Slots = GlslConstantSlots;

// Bitwise, so that a NaN constant counts as unchanged once sent.
bool same(const float (&a)[4], const float (&b)[4]) { return std::memcmp(a, b, sizeof a) == 0; }

} // namespace

void uploadProgramConstants(const int32_t* locations, const Context3DState& state, bool flipped,
                            GLProgramConstants& sent)
{
    if (!locations)
        return;
    const eagl::GlFunctions& gl = eagl::gl();
    // Before the first upload the copy is ignored, so every located register goes out.
    auto changed = [&](const float (&value)[4], const float (&copy)[4]) { return !sent.sent || !same(value, copy); };

    const int32_t* vertexLocations = locations + Slots::kFirstVertex;
    const int32_t highestVertex = locations[Slots::kHighestVertex];
    if (locations[Slots::kConstantArray] != -1) {
        for (int32_t r = 0; r <= highestVertex;) {
            if (vertexLocations[r] == -1 || !changed(state.vertexConstants[r], sent.vertex[r])) {
                ++r;
                continue;
            }
            // A register that is unlocated or unchanged ends the run: with 2, 3 and 4 changed and
            // 5 not, end stops at 5 and one call sends 5 - 2 = 3 registers.
            int32_t end = r + 1;
            while (end <= highestVertex && vertexLocations[end] != -1
                   && changed(state.vertexConstants[end], sent.vertex[end]))
                ++end;
            gl.glUniform4fv(vertexLocations[r], end - r, state.vertexConstants[r]);
            std::memcpy(sent.vertex[r], state.vertexConstants[r], sizeof(float) * 4 * size_t(end - r));
            r = end;
        }
    } else {
        for (int32_t r = 0; r <= highestVertex; ++r) {
            if (vertexLocations[r] == -1 || !changed(state.vertexConstants[r], sent.vertex[r]))
                continue;
            gl.glUniform4fv(vertexLocations[r], 1, state.vertexConstants[r]);
            std::memcpy(sent.vertex[r], state.vertexConstants[r], sizeof sent.vertex[r]);
        }
    }

    const int32_t* fragmentLocations = locations + Slots::kFirstFragment;
    for (int32_t r = 0; r <= locations[Slots::kHighestFragment]; ++r) {
        if (fragmentLocations[r] == -1 || !changed(state.fragmentConstants[r], sent.fragment[r]))
            continue;
        gl.glUniform4fv(fragmentLocations[r], 1, state.fragmentConstants[r]);
        std::memcpy(sent.fragment[r], state.fragmentConstants[r], sizeof sent.fragment[r]);
    }

    if (locations[Slots::kYFlip] != -1) {
        const float yFlip = flipped ? -1.0f : 1.0f;
        if (!sent.sent || yFlip != sent.yFlip) {
            gl.glUniform1f(locations[Slots::kYFlip], yFlip);
            sent.yFlip = yFlip;
        }
    }
    // Set last, because changed() reads it: both loops of a first upload need to see false.
    sent.sent = true;
}

} // namespace render
