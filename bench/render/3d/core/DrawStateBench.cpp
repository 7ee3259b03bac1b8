// The draw-state checks of a full draw (16 sampled textures, 16 streams,
// a texture target), as a back end runs them before each draw, beside a
// copy of the record's 450 constant registers (7.2 KB), which a back end
// hands to the device on every draw that changed them.

#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "tests/render/3d/support/KeptResources3D.h"
#include "tests/render/3d/support/RecordingContext3D.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace render;

// Sets up a context whose record describes a complete indexed draw, without issuing the draw, so
// that the checks can be run on it over and over. The program is uploaded with no code, and its
// usage is filled in by hand to claim each sampler and vertex attribute. Textures and buffers are
// marked as defined or uploaded without real contents; the indices are the exception and are
// stored. Both benchmarks build their own FullDraw. On destruction the record lets go of its
// references first, while kept and the context still exist.
struct FullDraw {
    test::RecordingContext3D context { 4 };
    test::KeptResources3D kept;

    FullDraw()
    {
        FloatTriple scale;
        scale.set(1, 1);
        context.configureBackBuffer(256, 256, 0, true, scale);
        ProgramCore3D* program = kept.keep(context.createProgram());
        TshlErrorRecord errors;
        program->upload(nullptr, 0, nullptr, 0, nullptr, errors);
        ProgramUsage3D& usage = program->usage();
        usage.outputMasks[0] = 0xF;
        for (int32_t s = 0; s < Context3DState::kSamplers; ++s) {
            usage.samplers[s].registerNumber = uint16_t(s);
            usage.samplers[s].registerType = SamplerToken::kSamplerRegister;
            usage.attributeMasks[s] = 0xF;
        }
        context.setProgram(program, usage.samplers);
        Texture2DCore3D* target = kept.keep(context.createTexture(256, 256, 1, true, 0));
        context.setRenderTarget(target, true, 0, 0, 0);
        context.clear(0, 0, 0, 1, 0, 1, 7, false);
        for (int32_t s = 0; s < Context3DState::kSamplers; ++s) {
            Texture2DCore3D* texture = kept.keep(context.createTexture(64, 64, 1, false, 0));
            texture->markLevelsDefined(0);
            context.setTexture(s, texture, nullptr);
            context.setSamplerState(s, 1, 1, 2, nullptr);
            VertexBufferCore3D* buffer = kept.keep(context.createVertexBuffer(4096, 4, 0, 0));
            buffer->initPendingUploads(4096);
            buffer->markUploaded(0, 4096);
            context.setVertexStream(s, buffer, 0, 64, nullptr);
        }
        IndexBufferCore3D* indices = kept.keep(context.createIndexBuffer(3000, 0));
        indices->initPendingUploads(3000);
        indices->markUploaded(0, 3000);
        std::vector<uint16_t> values(3000);
        // Indices run from 0 to 2999, below the 4096 entries of each vertex buffer and within 16
        // bits.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = uint16_t(i);
        indices->storeIndices16(values.data(), nullptr, 3000);
        Context3DState& state = *context.state();
        state.operation = Context3DState::kDraw;
        state.indexBuffer.set(indices);
        // 1000 triangles at three indices each use exactly the 3000 indices stored above.
        state.numTriangles = 1000;
    }
    ~FullDraw()
    {
        context.state()->releaseReferences();
    }
};

void BM_ValidateFullDraw(benchmark::State& state)
{
    FullDraw draw;
    Context3DState& record = *draw.context.state();
    for (auto _ : state) {
        // A refused record stops the run, since a check that gives up early would report a time
        // that is not that of a full pass.
        if (!draw.context.validateDrawState(record, nullptr))
            std::abort();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValidateFullDraw)->Unit(benchmark::kNanosecond);

void BM_CopyOfTheConstantRegisters(benchmark::State& state)
{
    FullDraw draw;
    const Context3DState& record = draw.context.currentState();
    std::vector<uint8_t> copy(sizeof record.vertexConstants + sizeof record.fragmentConstants);
    for (auto _ : state) {
        // Makes the compiler treat the constants as used from outside, so the copy is not moved
        // out of the loop.
        benchmark::DoNotOptimize(record.vertexConstants);
        std::memcpy(copy.data(), record.vertexConstants, sizeof record.vertexConstants);
        // The fragment constants go directly behind the vertex constants and end where the buffer
        // ends, as it was sized to the sum of the two.
        std::memcpy(copy.data() + sizeof record.vertexConstants, record.fragmentConstants, sizeof record.fragmentConstants);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(copy.size());
}
BENCHMARK(BM_CopyOfTheConstantRegisters)->Unit(benchmark::kNanosecond);

} // namespace
