/*
 * Ties a planed video frame to its GL context's resource list. The factory makes the surface and
 * initialises it, building buffers before textures; the list calls the same initialize to restore
 * it.
 */
#include "render/gpu/display/GpuFrameSurface.h"

#include "render/gpu/context/GLDisplayContext.h"

#include <memory>

namespace render {

GpuFrameSurface::GpuFrameSurface(GLDisplayContext& context, int32_t width, int32_t height, int32_t flags)
    : PlanedFrame(context, width, height, (flags & kFrameWithAlpha) != 0, false)
    , coreplayer::SurfaceLink(&context)
    , m_flags(flags)
{
}

GpuFrameSurface::~GpuFrameSurface()
{
    // The textures are dealt with here, so the free that follows only has the planes left to drop.
    release(false);
    planesToChange().free(false);
}

bool GpuFrameSurface::initialize()
{
    if (!buildBuffers())
        return false;
    return planes().texturesBuilt() || buildTextures();
}

void GpuFrameSurface::useRgba()
{
    PlanedFrame::useRgba();
    if (planes().hasBuffers() && !planes().texturesBuilt())
        buildTextures();
}

uint32_t GpuFrameSurface::textureFlags() const { return (m_flags & kFrameWithAlpha) ? 0x40 | 0x14 : 0x40 | 0x08; }

} // namespace render

namespace render {

GpuFrameSurface* makeGpuFrameSurface(GLDisplayContext& context, int32_t width, int32_t height, int32_t flags)
{
    if (!(flags & coreplayer::DisplayContext::kSurfaceGpuOnly) || width <= 0 || height <= 0)
        return nullptr;
    // The release below is the unique_ptr's: the caller owns the result, and a failed surface is
    // deleted.
    auto surface = std::make_unique<GpuFrameSurface>(context, width, height, flags);
    return surface->initialize() ? surface.release() : nullptr;
}

} // namespace render
