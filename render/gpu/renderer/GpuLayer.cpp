/*
 * Keeps a framebuffer chain and the render-target state of one offscreen layer in step: the size
 * comes from the chain, and activate, end and bindTexture take the layer from drawing to a
 * resolved texture.
 */
#include "render/gpu/renderer/GpuLayer.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlPlatformContext.h"

#include <algorithm>

namespace render::gpu {

using eagl::gl;

GpuLayer::GpuLayer(GLDisplayContext& context)
    : m_chain(*context.platformContext(), context)
{
    m_chain.setRenderToTexture(true);
    // Masks and depth ordering work inside layers too.
    m_chain.setDepthStencilOption(true);
    dirtyBuffers = kClearColor;
}

GpuLayer::~GpuLayer() = default;

void GpuLayer::setSingleSample(bool single)
{
    m_singleSample = single;
    m_chain.setSingleSample(single);
    bounds = {0, width(), 0, height()};
}

int64_t GpuLayer::cost(int32_t w, int32_t h) const
{
    // Equals the unused area plus twice the growth: a 100 x 100 layer costs 0 for 100 x 100, 7500
    // for 50 x 50 and 20000 for 200 x 100.
    const int64_t W = width();
    const int64_t H = height();
    return std::max<int64_t>(W, w) * std::max<int64_t>(H, h) * 3 - int64_t(w) * h - 2 * W * H;
}

bool GpuLayer::bindTexture(render::GpuDisplayRenderer*, int unit, int, int filter)
{
    return m_chain.bindTexture(unit, filter);
}

void GpuLayer::unbindTexture(render::GpuDisplayRenderer*, int unit)
{
    // The unit stays the active one afterwards.
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}

void GpuLayer::releaseTexture(render::GpuDisplayRenderer*, bool keepName)
{
    if (!keepName)
        m_chain.release();
}

bool GpuLayer::reset(bool singleSample)
{
    setSingleSample(singleSample);
    RenderTargetState::reset(singleSample);
    // A pooled layer starts as a new one does: no mask levels, the first
    // depth.
    maskLevel = maskBit = maskWriteBits = maskTestBits = fillWriteBits = fillTestBits = 0;
    currentDepth = 0.999f;
    return true;
}

bool GpuLayer::end() { return m_chain.resolve(&topClip()); }

bool GpuLayer::activate(GpuDisplayRenderer& renderer)
{
    // The base state is activated only once the chain is bound; a failed bind returns false before
    // it.
    return m_chain.bind(nullptr, true) && RenderTargetState::activate(renderer);
}

} // namespace render::gpu
