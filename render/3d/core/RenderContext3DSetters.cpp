// The state setters of the 3D context: each writes the state record and
// touches nothing of the back end.

#include "render/3d/core/Context3DEnvironment.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/core/TextureFormatInfo.h"

namespace render {

namespace {

// False, or RangeError 2006 through the environment.
bool outOfBounds(Context3DEnvironment* environment)
{
    if (environment)
        environment->raise(Context3DErrorClass::RangeError, Context3DErrors::kIndexOutOfBounds);
    return false;
}

} // namespace

bool RenderContext3D::setCulling(int32_t face)
{
    if (!m_state)
        return false;
    m_state->culling = face;
    return true;
}

bool RenderContext3D::setFillMode(int32_t mode)
{
    if (!m_state)
        return false;
    m_state->fillMode = mode;
    return true;
}

bool RenderContext3D::setDepthTest(bool depthMask, int32_t compare)
{
    if (!m_state)
        return false;
    m_state->writeMask = (m_state->writeMask & ~16u) | (depthMask ? 16u : 0u);
    m_state->depthCompare = compare;
    return true;
}

bool RenderContext3D::setScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!m_state)
        return false;
    m_state->scissorX = x;
    m_state->scissorY = y;
    m_state->scissorWidth = width;
    m_state->scissorHeight = height;
    return true;
}

bool RenderContext3D::setVertexStream(int32_t index, VertexBufferCore3D* buffer, int32_t bufferOffset, int32_t format,
                                      Context3DEnvironment* environment)
{
    if (!m_state)
        return false;
    if (uint32_t(index) > 15)
        return outOfBounds(environment);
    VertexStream& stream = m_state->streams[index];
    stream.byteOffset = int32_t(uint32_t(bufferOffset) * 4u);
    stream.format = buffer ? format : 0;
    if (stream.buffer.get() != buffer)
        stream.buffer.set(buffer);
    return true;
}

bool RenderContext3D::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    if (!m_state)
        return false;
    const uint32_t bits = (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u);
    m_state->writeMask = (m_state->writeMask & ~15u) | bits;
    return true;
}

bool RenderContext3D::setBlendFactors(int32_t source, int32_t destination)
{
    if (!m_state)
        return false;
    m_state->blendSource = source;
    m_state->blendDestination = destination;
    return true;
}

bool RenderContext3D::setStencilReference(int32_t reference, int32_t readMask, int32_t writeMask)
{
    if (!m_state)
        return false;
    m_state->stencilReference = behaviour(kUnmaskedStencilReference) ? reference & 0xFF : reference & readMask & 0xFF;
    m_state->stencilReadMask = uint8_t(readMask);
    m_state->stencilWriteMask = uint8_t(writeMask);
    return true;
}

bool RenderContext3D::setStencilActions(int32_t face, int32_t compare, int32_t depthFail, int32_t depthPassStencilFail,
                                        int32_t bothPass)
{
    if (!m_state || face == 0)
        return false;
    const StencilActions actions { compare, depthFail, depthPassStencilFail, bothPass };
    if (face == 2 || face == 3)
        m_state->backStencil = actions;
    if (face == 1 || face == 3)
        m_state->frontStencil = actions;
    return true;
}

bool RenderContext3D::setSamplerState(int32_t sampler, int32_t wrap, int32_t filter, int32_t mipFilter,
                                      Context3DEnvironment* environment)
{
    if (!m_state)
        return false;
    if (uint32_t(sampler) > 15)
        return outOfBounds(environment);
    SamplerToken& token = m_state->samplers[sampler];
    token.setNibble(3, uint32_t(wrap));
    token.setNibble(4, uint32_t(mipFilter));
    token.setNibble(5, uint32_t(filter));
    return true;
}

bool RenderContext3D::setTexture(int32_t sampler, TextureCore3D* texture, Context3DEnvironment* environment)
{
    if (!m_state)
        return false;
    if (uint32_t(sampler) >= 16)
        return outOfBounds(environment);
    m_state->samplerTextures[sampler].set(texture);
    return true;
}

bool RenderContext3D::setProgram(ProgramCore3D* program, const SamplerToken* declarations)
{
    if (!m_state)
        return false;
    m_state->program.set(program);
    if (!program)
        return true;
    for (int32_t i = 0; i < Context3DState::kSamplers; ++i) {
        SamplerToken& token = m_state->samplers[i];
        if (!declarations || declarations[i].registerType != SamplerToken::kSamplerRegister) {
            token.registerType = 0;
            continue;
        }
        const SamplerToken before = token;
        token = declarations[i];
        // The program leaves wrap, mip filter and filter to the context.
        if (token.special() == SamplerToken::kSpecialContextControls)
            for (int n = 3; n <= 5; ++n)
                token.setNibble(n, before.nibble(n));
    }
    return true;
}

float (*RenderContext3D::constantRegisters(int32_t programType, int32_t firstRegister, int32_t count,
                                           Context3DEnvironment* environment))[4]
{
    if (!m_state || (programType != 0 && programType != 1))
        return nullptr;
    const uint32_t limit = programType == 0 ? Context3DState::kVertexRegisters : Context3DState::kFragmentRegisters;
    if (firstRegister < 0 || count < 0 || uint32_t(firstRegister) + uint32_t(count) > limit) {
        outOfBounds(environment);
        return nullptr;
    }
    return programType == 0 ? &m_state->vertexConstants[firstRegister] : &m_state->fragmentConstants[firstRegister];
}

bool RenderContext3D::setConstantsFromFloats(int32_t programType, const float* values, int32_t firstRegister,
                                             int32_t count, Context3DEnvironment* environment)
{
    float (*registers)[4] = constantRegisters(programType, firstRegister, count, environment);
    if (!registers)
        return false;
    for (int32_t i = 0; i < count * 4; ++i)
        registers[i / 4][i % 4] = values[i];
    return true;
}

bool RenderContext3D::setConstantsFromDoubles(int32_t programType, const double* values, int32_t firstRegister,
                                              int32_t count, Context3DEnvironment* environment)
{
    float (*registers)[4] = constantRegisters(programType, firstRegister, count, environment);
    if (!registers)
        return false;
    for (int32_t i = 0; i < count * 4; ++i)
        registers[i / 4][i % 4] = float(values[i]);
    return true;
}

void RenderContext3D::unbindTarget(int32_t slot)
{
    RenderTargetSlot& target = m_embedded.targets[slot];
    if (!target.texture)
        return;
    if (m_renderTextureClearMask != 0) {
        const int32_t outputs = m_profile >= 3 ? Context3DState::kTargets : 1;
        for (int32_t i = 0; i < outputs; ++i) {
            RenderTargetSlot& bound = m_embedded.targets[i];
            if (bound.texture)
                static_cast<TextureCore3D*>(bound.texture.get())->markLevelsDefined(bound.surfaceSelector);
        }
        m_renderTextureClearMask = 0;
    }
    target.texture.reset();
    target.surfaceSelector = 0;
    target.description = {};
    if (slot == 0)
        m_embedded.currentTarget = m_embedded.backBuffer;
}

bool RenderContext3D::setRenderTarget(TextureCore3D* texture, bool enableDepthAndStencil, int32_t surfaceSelector,
                                      int32_t antiAlias, int32_t slot)
{
    if (!m_state || uint32_t(slot) > 3)
        return false;
    if (texture && TextureFormatInfo::of(texture->format()).renderable
        && (!texture->allocate() || texture->context() != this || !texture->isValid()))
        return false;
    RenderTargetSlot& target = m_embedded.targets[slot];
    if (texture && target.texture.get() == texture && target.description.enableDepthAndStencil == enableDepthAndStencil
        && target.surfaceSelector == surfaceSelector && target.description.antiAlias == antiAlias
        && target.description.scaleX == 1.0f && target.description.scaleY == 1.0f)
        return true;
    unbindTarget(slot);
    if (!texture)
        return true;
    int32_t width = 0, height = 0;
    if (!texture->targetSize(width, height) || (width == 0 && height == 0))
        return false;
    target.texture.set(texture);
    target.surfaceSelector = surfaceSelector;
    target.description = { width, height, uint8_t(enableDepthAndStencil ? 1 : 0), uint8_t(antiAlias), 1.0f, 1.0f };
    if (slot == 0)
        m_embedded.currentTarget = target.description;
    return true;
}

} // namespace render
