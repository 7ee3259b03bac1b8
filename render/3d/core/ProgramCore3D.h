#pragma once
// The core part of a 3D context's program: what its upload learnt of the
// two stages (the fragment stage's sampler declarations, colour outputs and
// depth output, the vertex stage's attribute use), which the draw checks
// and the sampler state read, and its one-byte charge on the context. The
// back end translates and links the stages.

#include "render/3d/core/Context3DState.h"
#include "render/3d/core/RenderResource3D.h"

#include <cstdint>

namespace render {

class Context3DEnvironment;
struct TshlErrorRecord;

// The parts of a program pair's usage summaries the context reads.
struct ProgramUsage3D {
    static constexpr int32_t kOutputs = 4;
    static constexpr int32_t kAttributes = 16;

    SamplerToken samplers[Context3DState::kSamplers];   // the fragment stage's declarations
    uint8_t outputMasks[kOutputs] = {};                 // components written per colour output
    uint8_t depthMask = 0;                              // depth written
    uint8_t attributeMasks[kAttributes] = {};           // components read per vertex attribute
};

class ProgramCore3D : public RenderResource3D {
public:
    explicit ProgramCore3D(RenderContext3D* context) : RenderResource3D(context) { }
    int32_t kind() const override { return ResourceKind::kProgram; }
    // Validates, summarises, translates and links both stages (the back
    // end's). A failure is left in 'errors' for the caller to raise.
    virtual bool upload(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* fragment, uint32_t fragmentSize,
                        Context3DEnvironment* environment, TshlErrorRecord& errors) = 0;

    // Gives the context back the program's one byte; once.
    void releaseProgramCharge();

    ProgramUsage3D& usage() { return m_usage; }
    const ProgramUsage3D& usage() const { return m_usage; }
    // Whether the program holds its one-byte charge of the context.
    bool counted() const { return m_counted; }
    void setCounted(bool counted) { m_counted = counted; }

private:
    ProgramUsage3D m_usage;
    bool m_counted = false;
};

} // namespace render
