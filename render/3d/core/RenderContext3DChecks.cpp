// The checks that a clear or a draw describes something drawable. A back
// end's draw runs them without an environment (a false answer fails the
// draw); the script native runs them again with one, raising the first
// error. The order of the checks is therefore the order of the errors.

#include "render/3d/core/Context3DEnvironment.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/core/TextureFormatInfo.h"

#include <string>

namespace render {

namespace {

using Class = Context3DErrorClass;

// The draw-state errors.
namespace E {
constexpr int32_t kNoProgram = 3600;
constexpr int32_t kNoIndexBuffer = 3601;
constexpr int32_t kBadTriangleArguments = 3602;
constexpr int32_t kNotEnoughIndices = 3603;
constexpr int32_t kSamplerIsTarget = 3604;
constexpr int32_t kSamplerInvalidTexture = 3605;
// validateDrawState raises this, with the sampler number, when checkSamplers answers false, which
// covers the refusals that raise nothing of their own.
constexpr int32_t kSamplerFormat = 3606;
constexpr int32_t kStreamNotUsed = 3607;
// Serves both for a vertex buffer that is not usable and for one that is not fully uploaded.
constexpr int32_t kStreamInvalid = 3608;
constexpr int32_t kStreamTooFewVertices = 3609;
constexpr int32_t kStreamOffset = 3610;
constexpr int32_t kStreamNotSet = 3611;
constexpr int32_t kSamplerUndefinedTexture = 3663;
constexpr int32_t kNotCleared = 3692;
constexpr int32_t kSamplerMismatch = 3695;
constexpr int32_t kSamplerNotUsed = 3697;
constexpr int32_t kNoBackBuffer = 3698;
constexpr int32_t kIncompleteTexture = 3700;
constexpr int32_t kScissorOutside = 3706;
constexpr int32_t kStreamingTarget = 3712;
constexpr int32_t kIncompleteStreaming = 3713;
constexpr int32_t kNeedsStandardOld = 3724;
constexpr int32_t kSlotZeroInactive = 3728;
constexpr int32_t kTargetsDiffer = 3729;
constexpr int32_t kTargetTwice = 3730;
constexpr int32_t kCompressedTarget = 3746;
constexpr int32_t kClampRequired = 3753;
constexpr int32_t kDimensionMismatch = 3754;
constexpr int32_t kRectangleMipmaps = 3755;
constexpr int32_t kReadMode = 3763;
constexpr int32_t kOutputsMismatch = 3774;
constexpr int32_t kDepthOutput = 3776;
constexpr int32_t kClearBeforeFirstDraw = 3777;
constexpr int32_t kVideoMipmaps = 3778;
constexpr int32_t kNeedsStandard = 3779;
constexpr int32_t kTooFewInstances = 3785;
} // namespace E

// Raises through 'environment' or answers false.
bool fail(Context3DEnvironment* environment, int32_t id, std::initializer_list<std::string> args = {},
          Class cls = Class::Error)
{
    // The environment is tested on each call, so the same checks serve the silent pass and the
    // raising pass.
    if (environment)
        environment->raise(cls, id, args);
    return false;
}

std::string dec(int64_t n) { return std::to_string(n); }

const TextureCore3D* textureOf(const ResourceRef<>& ref) { return static_cast<const TextureCore3D*>(ref.get()); }

// An unlisted format counts as 0 bytes, so the offset check in validateDrawState then only
// requires that the offset does not pass the end of the vertex.
int32_t elementBytes(int32_t format)
{
    switch (format) {
    case 16: return 4;
    case 32: return 8;
    case 48: return 12;
    case 64: return 16;
    case 65: return 4;
    default: return 0;
    }
}

// Bytes 3 to 7: everything but the register number and the bias.
bool sameProperties(const SamplerToken& a, const SamplerToken& b)
{
    // The mask drops the top 8 bits of field, so one texture may sit in two samplers whose tokens
    // differ only in bias, register number or those bits.
    return a.reserved == b.reserved && a.registerType == b.registerType && (a.field & 0xFFFFFF) == (b.field & 0xFFFFFF);
}

} // namespace

bool RenderContext3D::checkRenderTargets(const Context3DState& state, Context3DEnvironment* environment) const
{
    // A back buffer is required even when texture targets are bound, so this comes before any slot
    // is looked at.
    if (state.backBuffer.width == 0 || state.backBuffer.height == 0)
        return fail(environment, E::kNoBackBuffer);
    const RenderTargetSlot& first = state.targets[0];
    // An empty slot is skipped. With all slots empty the back buffer is the target and nothing
    // more is checked.
    for (int32_t k = 0; k < Context3DState::kTargets; ++k) {
        const RenderTargetSlot& slot = state.targets[k];
        const TextureCore3D* texture = textureOf(slot.texture);
        if (!texture)
            continue;
        if (!TextureFormatInfo::of(texture->format()).renderable)
            return fail(environment, E::kCompressedTarget);
        if (k == 0)
            continue;
        // Any slot above 0 needs a profile above 2. The refusal is the same for all content; only
        // its error id depends on the content version.
        if (m_profile <= 2)
            return fail(environment, m_contentVersion <= 29 ? E::kNeedsStandardOld : E::kNeedsStandard);
        const TextureCore3D* firstTexture = textureOf(first.texture);
        if (!firstTexture)
            return fail(environment, E::kSlotZeroInactive);
        // Slots may hold different formats as long as a unit takes the same number of bytes. The
        // description and the renderTarget answer must equal those of slot 0.
        if (!(slot.description == first.description)
            || TextureFormatInfo::of(texture->format()).bytesPerUnit
                   != TextureFormatInfo::of(firstTexture->format()).bytesPerUnit
            || texture->renderTarget() != firstTexture->renderTarget())
            return fail(environment, E::kTargetsDiffer);
        // Slot 0 never runs this search itself, so each later slot compares with it and with the
        // slots after its own. Slot 2, for example, skips 1 and 2, because slot 1 has already been
        // compared with slot 2. The same texture may appear twice if the surface selectors differ.
        for (int32_t other = 0; other < Context3DState::kTargets; ++other) {
            if (other != 0 && other <= k)
                continue;
            const RenderTargetSlot& o = state.targets[other];
            if (o.texture.get() == texture && o.surfaceSelector == slot.surfaceSelector)
                return fail(environment, E::kTargetTwice);
        }
    }
    return true;
}

bool RenderContext3D::checkClears(const Context3DState& state, Context3DEnvironment* environment) const
{
    if (!state.targets[0].texture) {
        // The mask gathers the bits of all clears since the last present, through noteClear. With
        // depth and stencil enabled all three low bits are needed: a clear with mask 1 gives 1 & 7
        // = 1 and fails, while a further clear with mask 6 completes it.
        const uint32_t required = state.backBuffer.enableDepthAndStencil ? 7 : 1;
        if ((m_backBufferClearMask & required) != required)
            return fail(environment, E::kNotCleared);
        return true;
    }
    // Under this rule the mask is not consulted. Each bound texture passes on its own, by having
    // been cleared at some time or by already being complete.
    if (behaviour(kFirstDrawClearRule)) {
        for (const RenderTargetSlot& slot : state.targets) {
            const TextureCore3D* texture = textureOf(slot.texture);
            if (texture && !texture->everCleared() && !texture->isComplete(true))
                return fail(environment, E::kClearBeforeFirstDraw);
        }
        return true;
    }
    // A profile below 3 requires 0, which any mask satisfies, so such content may draw to a
    // texture without clearing it.
    const uint32_t required = m_profile < 3 ? 0 : state.targets[0].description.enableDepthAndStencil ? 7 : 1;
    if ((m_renderTextureClearMask & required) != required)
        return fail(environment, E::kNotCleared);
    return true;
}

// Checks one sampler token against the texture bound to it. A token that is not a sampler register
// passes whatever is bound. Where it answers false without calling fail, the caller's
// kSamplerFormat is the only error raised.
bool RenderContext3D::checkSamplers(const SamplerToken& token, const RenderResource3D* resource,
                                    Context3DEnvironment* environment) const
{
    if (token.registerType != SamplerToken::kSamplerRegister)
        return true;
    const std::string sampler = dec(token.registerNumber);
    if (!usable(resource))
        return fail(environment, E::kSamplerUndefinedTexture, { sampler });
    const auto* texture = static_cast<const TextureCore3D*>(resource);
    // Rectangle and video textures accept only this: no mip filter and a zero bias.
    const bool plainSampling = token.mipFilter() == 0 && token.lodBias == 0;
    switch (texture->kind()) {
    case ResourceKind::kTexture:
        if (token.dimension() != 0)
            return fail(environment, E::kDimensionMismatch);
        break;
    case ResourceKind::kCubeTexture:
        if (token.dimension() != 1)
            return fail(environment, E::kDimensionMismatch);
        // Wrap must be 0 for cube, rectangle and video textures; only the plain texture kind takes
        // other values.
        if (token.wrap() != 0)
            return fail(environment, E::kClampRequired);
        break;
    case ResourceKind::kRectangleTexture:
        if (token.dimension() != 0)
            return fail(environment, E::kDimensionMismatch);
        if (!plainSampling)
            return fail(environment, E::kRectangleMipmaps, { sampler });
        if (token.wrap() != 0)
            return fail(environment, E::kClampRequired);
        break;
    case ResourceKind::kVideoTexture:
        if (token.dimension() != 0)
            return false;
        if (!plainSampling)
            return fail(environment, E::kVideoMipmaps);
        if (token.wrap() != 0)
            return fail(environment, E::kClampRequired);
        break;
    default:
        return false;
    }
    // The read mode is compared only under the strict format behaviour. A second behaviour decides
    // whether a mismatch gets its own error or the caller's general one.
    if (behaviour(kStrictTextureFormats) && token.readMode() != TextureFormatInfo::of(texture->format()).readMode) {
        if (behaviour(kStrictSamplerFormatError))
            return fail(environment, E::kReadMode, { sampler });
        return false;
    }
    return true;
}

// Runs the whole check for a clear or draw. The state is not const because the sampler steps may
// rewrite tokens in it, and they also leave marks on the bound textures.
bool RenderContext3D::validateDrawState(Context3DState& state, Context3DEnvironment* environment) const
{
    if (!checkRenderTargets(state, environment))
        return false;
    // A clear stops here, before checkClears, which would otherwise refuse the very clear that is
    // meant to satisfy it.
    if (state.operation == Context3DState::kClear)
        return true;
    if (!checkClears(state, environment))
        return false;
    if (!usable(state.program.get()))
        return fail(environment, E::kNoProgram);
    const auto* indices = static_cast<const IndexBufferCore3D*>(state.indexBuffer.get());
    if (!usable(indices))
        return fail(environment, E::kNoIndexBuffer);
    // The unsigned casts turn a negative value into a huge one, so -1 becomes 4294967295 and fails
    // together with counts of 2 to the 24th or more.
    if (uint32_t(state.numTriangles) >= 16777216u || uint32_t(state.firstIndex) >= 16777216u)
        return fail(environment, E::kBadTriangleArguments, { dec(state.numTriangles), dec(state.firstIndex) });
    if (!indices->fullyUploaded())
        return fail(environment, E::kNoIndexBuffer);
    // The span is taken in 64 bits. Twelve triangles from index 6 need 6 + 36 = 42 indices, so a
    // buffer of 41 fails and one of 42 passes.
    const int64_t indexSpan = 3 * int64_t(state.numTriangles);
    if (state.firstIndex < 0 || indexSpan < 0 || state.firstIndex + indexSpan > indices->indexCount())
        return fail(environment, E::kNotEnoughIndices,
                    { dec(state.numTriangles), dec(state.firstIndex), dec(indices->indexCount()) }, Class::RangeError);

    const ProgramUsage3D& usage = static_cast<const ProgramCore3D*>(state.program.get())->usage();
    // Bound targets and program outputs must agree in both directions. An empty slot 0 is exempt,
    // since its output then goes to the back buffer.
    for (int32_t k = 0; k < Context3DState::kTargets; ++k) {
        const TextureCore3D* texture = textureOf(state.targets[k].texture);
        if (!texture) {
            if (k >= 1 && usage.outputMasks[k] != 0)
                return fail(environment, E::kOutputsMismatch);
            continue;
        }
        if (texture->streamingLevels() != 0)
            return fail(environment, E::kStreamingTarget);
        if (usage.outputMasks[k] == 0)
            return fail(environment, E::kOutputsMismatch);
        // A texture may not be read by a sampler while the same draw writes to it, even if the
        // program does not use that sampler.
        for (int32_t s = 0; s < Context3DState::kSamplers; ++s)
            if (state.samplerTextures[s].get() == texture)
                return fail(environment, E::kSamplerIsTarget, { dec(s) });
    }
    // Depth output is judged by the surface really drawn to: slot 0 when it holds a texture,
    // otherwise the back buffer.
    const bool targetDepth = state.targets[0].texture ? state.targets[0].description.enableDepthAndStencil
                                                      : state.backBuffer.enableDepthAndStencil;
    if (usage.depthMask != 0 && !targetDepth)
        return fail(environment, E::kDepthOutput);

    // This pass over all samplers comes first, so a texture that is unusable or not used by the
    // program is reported before any format or completeness error.
    for (int32_t s = 0; s < Context3DState::kSamplers; ++s) {
        if (!state.samplerTextures[s])
            continue;
        if (!usable(state.samplerTextures[s].get()))
            return fail(environment, E::kSamplerInvalidTexture, { dec(s) });
        if (usage.samplers[s].registerType != SamplerToken::kSamplerRegister)
            return fail(environment, E::kSamplerNotUsed, { dec(s) });
    }
    for (int32_t s = 0; s < Context3DState::kSamplers; ++s) {
        // Taken by reference because the filter step below writes back into the state.
        SamplerToken& token = state.samplers[s];
        if (!checkSamplers(token, state.samplerTextures[s].get(), environment))
            return fail(environment, E::kSamplerFormat, { dec(s) });
        auto* texture = static_cast<TextureCore3D*>(state.samplerTextures[s].get());
        if (!texture)
            continue;
        // A streaming texture sampled without a mip filter gets its own error here, ahead of the
        // general completeness error.
        if (texture->streamingLevels() != 0 && token.mipFilter() == 0 && !texture->isComplete(true))
            return fail(environment, E::kIncompleteStreaming, { dec(s) });
        // A mip filter, a bias or a cube dimension makes this ask for more than the base level.
        if (!texture->isComplete(needsBaseLevelOnly(token)))
            return fail(environment, E::kIncompleteTexture);
        // The token is changed before the next loop compares tokens, so that loop sees the
        // adjusted value for every sampler.
        if (token.mipFilter() == 0 && token.filter() >= 2 && token.filter() <= 5)
            token.setNibble(5, 1);
        // Clears the mark an earlier draw may have left. The marks are set in a separate loop,
        // because a texture bound to two samplers would otherwise lose its mark when the second
        // one was reached.
        texture->setFirstSampler(-1);
    }
    for (int32_t s = 0; s < Context3DState::kSamplers; ++s) {
        auto* texture = static_cast<TextureCore3D*>(state.samplerTextures[s].get());
        if (!texture)
            continue;
        // The first sampler holding a texture leaves its number there and later ones compare with
        // it. With one texture in samplers 2 and 5, sampler 2 finds -1 and writes 2; sampler 5
        // finds 2 and must have the same properties.
        const int32_t marker = texture->firstSampler();
        if (marker == -1)
            texture->setFirstSampler(s);
        else if (!sameProperties(state.samplers[s], state.samplers[marker]))
            return fail(environment, E::kSamplerMismatch, { dec(s), dec(marker) });
    }

    // A stream must be set exactly when the program reads it: a missing buffer and a superfluous
    // one are both errors.
    for (int32_t i = 0; i < Context3DState::kStreams; ++i) {
        const VertexStream& stream = state.streams[i];
        const uint8_t used = usage.attributeMasks[i];
        const auto* buffer = static_cast<const VertexBufferCore3D*>(stream.buffer.get());
        if (!buffer) {
            if (used != 0)
                return fail(environment, E::kStreamNotSet, { dec(i) });
            continue;
        }
        if (used == 0)
            return fail(environment, E::kStreamNotUsed, { dec(i) });
        if (!usable(buffer))
            return fail(environment, E::kStreamInvalid, { dec(i) });
        if (buffer->instancesPerElement() == 0) {
            // The test uses the index buffer's largest index, not the range being drawn. A largest
            // index of 99 needs 100 vertices, even for a draw of a single triangle.
            if (buffer->vertexCount() < int32_t(indices->largestIndex()) + 1)
                return fail(environment, E::kStreamTooFewVertices, { dec(i) }, Class::RangeError);
        } else if (int64_t(buffer->vertexCount()) * buffer->instancesPerElement() < state.numInstances) {
            return fail(environment, E::kTooFewInstances, { dec(i) });
        }
        if (!buffer->fullyUploaded())
            return fail(environment, E::kStreamInvalid, { dec(i) });
        // The attribute must end within one vertex. A 12-byte element at offset 4 just fits a
        // vertex of 4 dwords (16 bytes); at offset 8 it would end at 20 and fails.
        if (stream.byteOffset < 0
            || int64_t(stream.byteOffset) + elementBytes(stream.format) > 4 * int64_t(buffer->dwordsPerVertex()))
            return fail(environment, E::kStreamOffset, { dec(i) }, Class::RangeError);
    }

    // A scissor with no width or height is not checked. Otherwise it must overlap the target by at
    // least one pixel: x = -10 with width 10 ends at 0 and fails, width 11 passes.
    if (state.scissorWidth > 0 && state.scissorHeight > 0) {
        const TargetDescription& target = state.currentTarget;
        if (int64_t(state.scissorX) + state.scissorWidth < 1 || state.scissorX >= target.width
            || int64_t(state.scissorY) + state.scissorHeight < 1 || state.scissorY >= target.height)
            return fail(environment, E::kScissorOutside);
    }
    return true;
}

bool RenderContext3D::checkTargetsForReadBack(Context3DEnvironment* environment)
{
    finishPendingWork();
    // Works on the embedded record directly, not through m_state, which is null while a back end
    // draws.
    return checkRenderTargets(m_embedded, environment) && checkClears(m_embedded, environment);
}

} // namespace render
