#pragma once
// The quad atlas as the renderer holds it: the glyph seam's atlas with the
// calls of a frame and of a GPU release, and one of the GPU resources
// linked into the renderer's list, whose release empties it. The atlas
// itself sits above the renderer, so the display context installs the
// factory that makes it.

#include "player/display/context/SurfaceLink.h"
#include "render/raster/glyphs/GlyphGpu.h"

#include <memory>

namespace render::gpu {

class GpuDisplayRenderer;

class GpuGlyphAtlas : public render::GpuQuadAtlas, public coreplayer::SurfaceLink {
public:
    explicit GpuGlyphAtlas(coreplayer::SurfaceLinkOwner* owner)
        : coreplayer::SurfaceLink(owner)
    {
    }
    void releaseGpuResources() override { release(); }
    bool restoreOrTest() override { return true; }

    // Places the queued quads' images and draws them into the current
    // target, under its clip.
    virtual void flush() = 0;
    // The end of a frame that may have drawn quads.
    virtual void endFrame() = 0;
    // Drops every page and image: their GL objects and their references.
    virtual void release() = 0;
};

using GpuAtlasFactory = std::unique_ptr<GpuGlyphAtlas> (*)(GpuDisplayRenderer& renderer);

} // namespace render::gpu
