#pragma once
// The GL display context of render mode "gpu". Its GPU renderer is made
// on first request and dropped by every release. The display list paints
// into the frame layer (a texture keeping one CPU buffer, whose unlock
// uploads the painted rows) through the frame painter: the renderer draws
// whole bitmaps and opaque rectangles, the software rasteriser the rest
// (vector shapes wait for the renderer's path sink). At the end of a
// frame the renderer draws the layer onto the screen target, into the
// drawable that present shows. Surfaces it makes are GL texture surfaces
// the renderer can draw into (CPU stores when asked or when a texture
// cannot be had), and video frames are GPU frame surfaces. Attached video
// planes are drawn onto the cleared screen first, the layer over them.

#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/display/AttachedVideoPlanes.h"
#include "render/gpu/display/DrawableReadBack.h"
#include "render/gpu/display/FrameLayer.h"
#include "render/gpu/display/GpuFramePainter.h"
#include "render/gpu/renderer/ScreenRenderTarget.h"
#include "render/gpu/textures/GLTexture.h"
#include "render/gpu/textures/GLTextureHost.h"

#include <memory>
#include <vector>

namespace render {

class CpuPixelStore;
class FrameLayerSource;

namespace gpu {
class GpuDisplayRenderer;
}

class GpuModeDisplayContext : public GLDisplayContext {
public:
    // One CPU buffer for the whole layer, its locked rows uploaded whole.
    static constexpr int32_t kLayerFlags = kTextureKeepsBuffer;

    GpuModeDisplayContext(coreplayer::View* view, GlDisplayHost& host, base::SpinLock& globalsLock,
        std::unique_ptr<GlPlatformContext> platform, int32_t width, int32_t height);
    ~GpuModeDisplayContext() override;

    // DisplayContext.
    LockablePixelStore* getScreenSurface() override { return m_layer.get(); }
    coreplayer::DisplayContextKind kind() const override { return coreplayer::DisplayContextKind::Gpu; }
    bool resizeScreen(int32_t width, int32_t height) override;
    bool begin(int32_t antialiasFactor) override;
    // Draws the frame layer onto the screen through the renderer: where the
    // list painted this frame, or whole when the screen does not hold the
    // last frame (the first, after a loss, a resize or a rebuilt screen
    // target, or with video planes under the layer).
    void end() override;
    // 0x1000 gives null (a frame surface comes from createGpuSurface);
    // without 0x100 a texture surface no larger than the maximum texture
    // size, or null; a texture that cannot be made falls back to a CPU store.
    LockablePixelStore* createSurface(int32_t width, int32_t height, int32_t format, int32_t flags) override;
    // A GPU frame surface for 0x1000 and a non-zero size; null otherwise.
    VideoFrameSink* createGpuSurface(int32_t width, int32_t height, int32_t flags) override;
    // A GLVideoPlane, a resource of this context.
    std::unique_ptr<coreplayer::VideoPlane> createVideoPlane() override;
    // GL video planes of this context, drawn under the frame layer.
    int32_t maxVideoPlanes() override { return AttachedVideoPlanes::kMaxPlanes; }
    bool attachPlane(int32_t position, coreplayer::VideoPlane* plane) override { return m_videoPlanes.attach(position, plane); }
    void detachPlane(int32_t position) override { m_videoPlanes.detach(position); }
    // Video planes under the layer of the last frame.
    int32_t videoPlanesDrawn() const { return m_videoPlanesDrawn; }
    GpuDisplayRenderer* getGpuRenderer() override;
    bool hasGpuRenderer() override { return m_renderer != nullptr; }
    // The rasteriser paints the layer one dirty rectangle at a time.
    bool drawsDirtyRectsTogether() override { return false; }
    GpuDisplayRenderer* gpuRendererIfCreated() override;
    void present() override;
    // The list's painter inside the frame painter.
    coreplayer::DisplayPainter* framePainter(coreplayer::DisplayPainter& listPainter) override;
    // The drawable read back after present (once a present), in store order.
    LockablePixelStore* presentedFrame() override;

    bool initialize() override;
    // Tells the player, then drops the renderer and every GL object.
    void releaseGpu() override;
    void composeScreen() override { }
    void drawScreen() override { }

    gpu::GpuDisplayRenderer* renderer() const { return m_renderer.get(); }
    GpuFramePainter& painter() { return m_painter; }
    GLTextureHost& textureHost() { return m_textures; }
    GLTexture* frameLayer() const { return m_layer.get(); }
    // Frames the renderer drew since the context was made, and the shapes
    // it drew itself in them.
    int64_t gpuFrames() const { return m_gpuFrames; }
    int64_t gpuDrawnShapes() const { return m_painter.gpuDraws(); }
    int64_t gpuDrawnGlyphRuns() const { return m_painter.gpuGlyphRuns(); }
    // Device-font runs drawn from their textures, and the textures made.
    int64_t gpuDrawnTextRuns() const { return m_painter.gpuTextRuns(); }
    uint64_t gpuTextRunUploads() const { return m_painter.textRunUploads(); }
    // Drawing lists and static texts' glyphs among the shapes.
    int64_t gpuDrawnDrawings() const { return m_painter.gpuDrawings(); }
    int64_t gpuDrawnStaticTexts() const { return m_painter.gpuTexts(); }
    // Filtered nodes whose filters the renderer ran.
    int64_t gpuFilteredNodes() const { return m_painter.gpuFilteredNodes(); }
    gpu::ScreenRenderTarget& screenTarget() { return m_screenTarget; }
    // The frame layer over the renderer's current target (its frame's
    // rectangle limits it).
    void drawFrameLayer(gpu::GpuDisplayRenderer& renderer);
    // Reads 'pixels' (drawable pixels, rows down) of the bound framebuffer
    // into 'out' as store pixels (blue, green, red, alpha; 'stride' bytes a
    // row); false at a GL error.
    bool readBoundPixels(const SRECT& pixels, uint8_t* out, int32_t stride)
    {
        return m_readBack.readBoundPixels(*this, pixels, out, stride);
    }

private:
    bool buildLayer(int32_t width, int32_t height);
    // Clears the screen and draws the attached planes that have frames.
    void drawVideoPlanes();
    void dropGpu();

    // What the screen target holds from the last frame: the whole layer as
    // drawn by that renderer into that build of the chain at that size.
    // Equal at the next end, only the areas painted since are drawn again.
    struct ShownFrame {
        const GLFramebufferChain* chain = nullptr;
        int32_t build = -1;
        const gpu::GpuDisplayRenderer* renderer = nullptr;
        SRECT size;
        bool operator==(const ShownFrame& o) const
        {
            return chain == o.chain && build == o.build && renderer == o.renderer && size.xmin == o.size.xmin
                && size.xmax == o.size.xmax && size.ymin == o.size.ymin && size.ymax == o.size.ymax;
        }
    };

    BasicTextureHost m_textures;
    PlaneProgramLink m_planePrograms;
    AttachedVideoPlanes m_videoPlanes { *this };
    int32_t m_videoPlanesDrawn = 0;
    gpu::ScreenRenderTarget m_screenTarget;
    std::unique_ptr<FrameLayer> m_layer;
    std::unique_ptr<FrameLayerSource> m_layerSource;
    std::unique_ptr<gpu::GpuDisplayRenderer> m_renderer;
    DrawableReadBack m_readBack;
    LockablePixelStore* m_presented = nullptr;
    GpuFramePainter m_painter;
    int64_t m_gpuFrames = 0;
    ShownFrame m_shown;
    // The drawable was read since the last present.
    bool m_presentedRead = false;
};

} // namespace render
