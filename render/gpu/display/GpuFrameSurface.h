#pragma once
// The GPU-only frame surface a GL display context makes for flag 0x1000:
// a decoded picture kept in upload-ready planes and drawn from their
// textures. It is one of the context's GPU resources: a context loss
// drops the textures and its return builds them again, after which the
// next draw uploads the last picture from the planes.

#include "player/display/context/SurfaceLink.h"
#include "render/gpu/display/PlanedFrame.h"

namespace render {

class GpuFrameSurface final : public PlanedFrame, public coreplayer::SurfaceLink {
public:
    // Creation flag: the picture carries an alpha plane.
    static constexpr int32_t kFrameWithAlpha = 0x8000;

    GpuFrameSurface(GLDisplayContext& context, int32_t width, int32_t height, int32_t flags);
    ~GpuFrameSurface() override;

    // Planes and textures; false when either cannot be made.
    bool initialize();

    // The RGBA planes' textures are made at once.
    void useRgba() override;

    int32_t creationFlags() const { return m_flags; }
    // Partial allocation (0x40) with alpha and YUV with alpha (0x14), or
    // with YUV without alpha (0x08).
    uint32_t textureFlags() const;

    // The resource list.
    void releaseGpuResources() override { release(false); }
    bool restoreOrTest() override { return initialize(); }

private:
    int32_t m_flags;
};

} // namespace render

namespace render {

// What both GL contexts answer to a GPU-only surface request: a frame
// surface of the context for flag 0x1000 and a non-zero size, initialised;
// null otherwise or when it cannot be initialised.
GpuFrameSurface* makeGpuFrameSurface(GLDisplayContext& context, int32_t width, int32_t height, int32_t flags);

} // namespace render
