// Random state records for the draw-state checks: a context of any profile
// and flags, textures of every kind, buffers with partial uploads, a
// program summary and every field of the record taken from the input.

#include "fuzz/render/3d/core/DrawStateInput.h"

#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "tests/render/3d/support/RaisingEnvironment.h"
#include "tests/render/3d/support/RecordingContext3D.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render::fuzz {

namespace {

// A cursor hands out the input one value at a time, and the runner spends those values in a fixed
// order on a context, its resources, the bindings and the state record, then checks that record
// twice. The order and number of reads form the input format, which the seed writer's encoder
// repeats by hand, so an added, dropped or moved read needs the same change there. Once the input
// runs out the cursor keeps giving 0, so short input still builds a complete record, and the loops
// end because their counts are bounded without regard to the input's length.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    uint8_t u8() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16()
    {
        // The low byte is read in its own statement because C++ does not fix the order in which
        // the operands of | are evaluated. Bytes 0x34, 0x12 give 0x1234.
        const uint32_t low = u8();
        return uint16_t(low | (uint32_t(u8()) << 8));
    }
    int32_t i32()
    {
        const uint32_t low = u16();
        return int32_t(low | (uint32_t(u16()) << 16));
    }
    // Mostly small values, now and then any.
    int32_t smallOrAny() { return (u8() & 7) == 0 ? i32() : int32_t(u8()) - 8; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

TextureCore3D* makeTexture(test::RecordingContext3D& context, Bytes& in)
{
    const int32_t format = in.u8() % 17;
    // A power of two from 1 to 128: byte 3 gives 8.
    const int32_t edge = 1 << (in.u8() % 8);
    const bool target = in.u8() & 1;
    TextureCore3D* texture = nullptr;
    // The cases read different numbers of bytes: two for a 2D texture, one for a cube or a
    // rectangle, none for video. Format, edge and target are read beforehand in every case, even
    // for video, which ignores them.
    switch (in.u8() % 4) {
    case 0: {
        // Read before the call, since the order in which arguments are evaluated is unspecified
        // and the last argument reads a byte too. The same reason holds for the other locals here
        // that precede a call.
        const int32_t height = 1 << (in.u8() % 8);
        texture = context.createTexture(edge, height, format, target, in.u8() % 4);
        break;
    }
    case 1: texture = context.createCubeTexture(edge, format, target, in.u8() % 3); break;
    case 2: texture = context.createRectangleTexture(edge, edge + in.u8(), format, target); break;
    default: texture = context.createVideoTexture(); break;
    }
    if (in.u8() & 1)
        texture->markLevelsDefined(in.u8() % 6);
    if (in.u8() & 1)
        texture->markCleared();
    return texture;
}

} // namespace

DrawStateOutcome runDrawStateInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    // Maps the byte to -1 through 5, so byte 4 gives 3.
    test::RecordingContext3D context(int32_t(in.u8() % 7) - 1);
    context.setBehaviourFlags(in.u16());
    context.setContentVersion(in.u8());
    // Holds each resource created below, one entry per resource, for the release at the end.
    std::vector<RenderResource3D*> owned;
    FloatTriple scale;
    scale.set(1, 1);
    if (in.u8() & 3) {
        const int32_t width = 32 + in.u8();
        const int32_t height = 32 + in.u8();
        const int32_t antiAlias = in.u8() % 9;
        context.configureBackBuffer(width, height, antiAlias, in.u8() & 1, scale);
    }
    context.clear(0, 0, 0, 1, 0, 1, in.u8() & 7, false);

    std::vector<TextureCore3D*> textures;
    for (int32_t n = in.u8() % 6; n > 0; --n) {
        textures.push_back(makeTexture(context, in));
        owned.push_back(textures.back());
    }
    auto pickTexture = [&]() -> TextureCore3D* {
        // The byte is read even when there are no textures, so the layout stays the same. With
        // three textures, byte 5 picks index 2 and byte 4 picks none. The empty test comes first
        // and prevents a modulo by zero.
        const uint8_t i = in.u8();
        return textures.empty() || i % 4 == 0 ? nullptr : textures[i % textures.size()];
    };

    ProgramCore3D* program = context.createProgram();
    owned.push_back(program);
    TshlErrorRecord errors;
    if (in.u8() & 3) {
        // No program code is passed in. The usage summary that the checks look at is filled in
        // from the input instead.
        program->upload(nullptr, 0, nullptr, 0, nullptr, errors);
        ProgramUsage3D& usage = program->usage();
        for (SamplerToken& token : usage.samplers) {
            token.registerNumber = in.u16();
            token.lodBias = int8_t(in.u8());
            token.registerType = (in.u8() & 1) ? SamplerToken::kSamplerRegister : 0;
            const uint32_t low = in.u16();
            token.field = low | (uint32_t(in.u8()) << 16);
        }
        for (uint8_t& mask : usage.outputMasks)
            mask = in.u8() & 0xF;
        usage.depthMask = in.u8() & 1;
        for (uint8_t& mask : usage.attributeMasks)
            mask = (in.u8() & 1) ? 0xF : 0;
    }
    context.setProgram(in.u8() & 7 ? program : nullptr, program->usage().samplers);

    const int32_t indexCount = int32_t(in.u16() % 512);
    IndexBufferCore3D* indices = context.createIndexBuffer(indexCount, 0);
    owned.push_back(indices);
    indices->initPendingUploads(uint32_t(indexCount));
    const uint16_t indexStart = in.u16();
    indices->markUploaded(indexStart, in.u16());
    std::vector<uint16_t> values(static_cast<size_t>(indexCount));
    for (uint16_t& v : values)
        v = in.u16();
    // The + 1 lets the whole buffer be stored and avoids a modulo by zero when indexCount is 0.
    indices->storeIndices16(values.data(), nullptr, uint32_t(in.u16() % (indexCount + 1)));

    Context3DState& state = *context.state();
    for (int32_t i = 0; i < Context3DState::kStreams; ++i) {
        if (!(in.u8() & 1))
            continue;
        const int32_t vertices = in.u16();
        const int32_t dwords = in.u8() % 66;
        VertexBufferCore3D* buffer = context.createVertexBuffer(vertices, dwords, 0, in.u8() % 3);
        owned.push_back(buffer);
        buffer->initPendingUploads(uint32_t(buffer->vertexCount()));
        const uint16_t start = in.u16();
        buffer->markUploaded(start, in.u16());
        static constexpr int32_t kFormats[] = { 0, 16, 32, 48, 64, 65, 7 };
        const int32_t offset = in.smallOrAny();
        context.setVertexStream(i, buffer, offset, kFormats[in.u8() % 7], nullptr);
    }
    for (int32_t s = 0; s < Context3DState::kSamplers; ++s) {
        context.setTexture(s, pickTexture(), nullptr);
        const int32_t wrap = in.u8() % 4;
        const int32_t filter = in.u8() % 6;
        context.setSamplerState(s, wrap, filter, in.u8() % 3, nullptr);
    }
    for (int32_t slot = 0; slot < Context3DState::kTargets; ++slot)
        if (in.u8() & 1) {
            TextureCore3D* texture = pickTexture();
            const bool depth = in.u8() & 1;
            const int32_t face = in.u8() % 6;
            context.setRenderTarget(texture, depth, face, in.u8() % 9, slot);
        }
    {
        const int32_t x = in.smallOrAny();
        const int32_t y = in.smallOrAny();
        const int32_t width = in.smallOrAny();
        context.setScissor(x, y, width, in.smallOrAny());
    }

    // The draw's values are written straight into the context's state, so no draw call has to be
    // made.
    state.operation = (in.u8() & 7) == 0 ? Context3DState::kClear : Context3DState::kDraw;
    state.indexBuffer.set(in.u8() & 7 ? indices : nullptr);
    // Either -8 to 247 or a full 32-bit value, so negative counts reach the checks as well.
    state.numTriangles = in.smallOrAny();
    state.firstIndex = in.smallOrAny();
    state.numInstances = in.smallOrAny();

    DrawStateOutcome outcome;
    outcome.silentPasses = context.validateDrawState(state, nullptr);
    test::RaisingEnvironment environment;
    // Only RaisedError counts as an outcome; an exception of another type leaves the function.
    try {
        context.validateDrawState(state, &environment);
    } catch (const test::RaisedError& raised) {
        outcome.raisedId = raised.id;
        outcome.args = raised.args;
    }
    // Targets are bound only when both runs accept the state.
    if (outcome.silentPasses && outcome.raisedId == 0) {
        bool changed = false;
        context.bindRenderTarget(changed);
    }
    // The state drops its references before the list releases the resources. This follows the
    // catch, so it runs for rejected states too.
    state.releaseReferences();
    for (RenderResource3D* resource : owned)
        resource->releaseReference();
    return outcome;
}

} // namespace render::fuzz
