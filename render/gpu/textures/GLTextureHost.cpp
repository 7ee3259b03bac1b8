/*
 * Implements the sampling setup that textures share and a host that keeps a single scratch
 * texture. The texture is made on first request, grows when a request doesn't fit, and goes when
 * its GL resources are released.
 */
#include "render/gpu/textures/GLTextureHost.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"

#include <algorithm>

namespace render {

using eagl::gl;

void setTextureSampling(int32_t filter)
{
    const eagl::GlFunctions& g = gl();
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // GL ES 2 samples a texture whose sides aren't powers of two only with edge clamping and
    // filters without mipmaps.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

BasicTextureHost::BasicTextureHost(GLDisplayContext& context, base::SpinLock& globalsLock,
    gpu::GpuDisplayRenderer* renderer, bool directMode)
    : coreplayer::SurfaceLink(&context)
    , m_context(context)
    , m_globalsLock(globalsLock)
    , m_renderer(renderer)
    , m_direct(directMode)
{
}

BasicTextureHost::~BasicTextureHost() { releaseGpuResources(); }

void BasicTextureHost::releaseGpuResources()
{
    if (m_scratch.name && m_context.makeCurrent())
        gl().glDeleteTextures(1, &m_scratch.name);
    // Cleared even without a current context, so a stale name is never handed out.
    m_scratch = {};
}

ScratchTexture BasicTextureHost::scratchTexture(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || !m_context.makeCurrent())
        return {};
    if (m_scratch.name && m_scratch.width >= width && m_scratch.height >= height)
        return m_scratch;
    const eagl::GlFunctions& g = gl();
    // Growing keeps the larger of each side: 100 x 50 asked for 60 x 80 becomes 100 x 80, so
    // alternating requests don't reallocate each time.
    const int32_t w = std::max(width, m_scratch.width);
    const int32_t h = std::max(height, m_scratch.height);
    if (!m_scratch.name)
        g.glGenTextures(1, &m_scratch.name);
    if (!m_scratch.name)
        return {};
    g.glBindTexture(GL_TEXTURE_2D, m_scratch.name);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setTextureSampling(GL_NEAREST);
    g.glBindTexture(GL_TEXTURE_2D, 0);
    if (m_context.checkGlError()) {
        releaseGpuResources();
        return {};
    }
    // The sizes are stored only after the error check.
    m_scratch.width = w;
    m_scratch.height = h;
    return m_scratch;
}

} // namespace render
