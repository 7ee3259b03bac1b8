/*
 * Connects a render texture to the renderer's target calls: activate begins rendering with the
 * sample choice stored by reset, so reset comes first, and end finishes it.
 */
#include "render/gpu/textures/GLTextureSurface.h"

namespace render {

GLTextureSurface::GLTextureSurface(GLTextureHost& host, int32_t width, int32_t height, int32_t flags)
    : GLRenderTexture(host, width, height, flags)
{
    dirtyBuffers = 1;
}

GLTextureSurface::~GLTextureSurface() = default;

bool GLTextureSurface::reset(bool singleSample)
{
    m_singleSample = singleSample;
    return RenderTargetState::reset(singleSample);
}

bool GLTextureSurface::activate(gpu::GpuDisplayRenderer& renderer)
{
    if (!beginRender(nullptr, m_singleSample ? 1 : 0))
        return false;
    return RenderTargetState::activate(renderer);
}

bool GLTextureSurface::end()
{
    if (clips.empty()) {
        endRender(nullptr);
        return true;
    }
    const SRECT& clip = clips.back();
    // PixelRect takes both x bounds before the y bounds. With no clip, endRender gets null instead
    // of a rectangle.
    const PixelRect rect {clip.xmin, clip.xmax, clip.ymin, clip.ymax};
    endRender(&rect);
    return true;
}

} // namespace render
