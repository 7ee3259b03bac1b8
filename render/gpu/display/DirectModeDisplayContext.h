#pragma once
// The GL display context of render mode "direct": the display list keeps
// the software rasteriser, which paints into the CPU pixels of a screen
// texture; each unlock uploads the painted rectangle. Presenting clears the
// drawable to the stage colour and draws the screen texture over the
// content rectangles (the whole stage when there are none, or when the
// stage is letterboxed in the view). Attached video planes are drawn after
// the clear, and the screen is then blended over them.

#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/display/AttachedVideoPlanes.h"
#include "render/gpu/display/DrawableReadBack.h"
#include "render/gpu/textures/GLTexture.h"
#include "render/gpu/textures/GLTextureHost.h"
#include "render/gpu/textures/PlaneProgramSet.h"

#include <memory>
#include <vector>

namespace render {

class DirectModeDisplayContext : public GLDisplayContext {
public:
    // Renderable, screen, one CPU buffer for the whole store.
    static constexpr int32_t kScreenFlags = kTextureRenderable | kTextureScreen | kTextureKeepsBuffer;
    // At most this many content rectangles are kept; more draw the whole stage.
    static constexpr size_t kMaxContentRects = 256;

    DirectModeDisplayContext(coreplayer::View* view, GlDisplayHost& host, base::SpinLock& globalsLock,
                             std::unique_ptr<GlPlatformContext> platform, int32_t width, int32_t height);
    ~DirectModeDisplayContext() override;

    // DisplayContext.
    LockablePixelStore* getScreenSurface() override { return m_screen.get(); }
    coreplayer::DisplayContextKind kind() const override { return coreplayer::DisplayContextKind::Direct; }
    bool resizeScreen(int32_t width, int32_t height) override;
    bool keepsFrame() override { return true; }
    // While a Stage3D plane draws itself, or when the last present drew
    // video planes, the shown frame exists only in the drawable (the 2-D
    // frame over the 3D image or the planes): read back afresh at each
    // call, in store order. Otherwise the screen store is what was shown.
    LockablePixelStore* presentedFrame() override
    {
        return stage3DDrawsItself() || m_videoPlanesDrawn > 0 ? m_readBack.read(*this) : getScreenSurface();
    }
    // CPU stores only (flag 0x100); GPU-only frame surfaces come from
    // createGpuSurface.
    LockablePixelStore* createSurface(int32_t width, int32_t height, int32_t format, int32_t flags) override;
    VideoFrameSink* createGpuSurface(int32_t width, int32_t height, int32_t flags) override;
    // A GLVideoPlane, a resource of this context.
    std::unique_ptr<coreplayer::VideoPlane> createVideoPlane() override;
    // GL video planes of this context, drawn under the stage.
    int32_t maxVideoPlanes() override { return AttachedVideoPlanes::kMaxPlanes; }
    bool attachPlane(int32_t position, coreplayer::VideoPlane* plane) override { return m_videoPlanes.attach(position, plane); }
    void detachPlane(int32_t position) override { m_videoPlanes.detach(position); }
    const AttachedVideoPlanes& attachedVideoPlanes() const { return m_videoPlanes; }

    // The GL context, then the screen texture; false when either fails.
    bool initialize() override;
    // Tells the player, then lets go of every GL object.
    void releaseGpu() override;
    void composeScreen() override;
    void drawScreen() override;
    bool begin(int32_t antialiasFactor) override;

    // The rectangles (stage pixels) that drew 2-D content this frame; an
    // empty list draws the whole stage, a single empty rectangle nothing.
    void setContentRects(std::vector<SRECT> rects);
    // How the stage sits in the view (full screen and a source rectangle
    // letterbox it); windowed by default.
    void setViewportRequest(const coreplayer::ViewportRequest& request);
    GLScreenTexture* screenTexture() const { return m_screen.get(); }
    GLTextureHost& textureHost() { return m_textures; }
    // A Stage3D plane's present drew the 3D image first: drawScreen blends
    // the 2-D frame over it (composeScreen forgets it).
    void setStage3DDrawn(bool on) { m_stage3DDrawn = on; }
    bool stage3DDrawn() const { return m_stage3DDrawn; }
    // Quads drawn by the last drawScreen, and the video planes under them.
    int32_t quadsDrawn() const { return m_quadsDrawn; }
    int32_t videoPlanesDrawn() const { return m_videoPlanesDrawn; }

private:
    bool buildScreen(int32_t width, int32_t height, int32_t flags);
    // Drawable pixels, rows down, to clip space.
    PlaneProgramSet::Projection screenProjection() const;
    void drawQuad(const SRECT& source, const SRECT& destination, int32_t type, bool blend);

    BasicTextureHost m_textures;
    DrawableReadBack m_readBack;
    PlaneProgramLink m_planePrograms;
    std::unique_ptr<GLScreenTexture> m_screen;
    AttachedVideoPlanes m_videoPlanes { *this };
    std::vector<SRECT> m_contentRects;
    coreplayer::ViewportRequest m_viewportRequest;
    SRECT m_requestSource;
    bool m_hasRequestSource = false;
    bool m_stage3DDrawn = false;
    int32_t m_quadsDrawn = 0;
    int32_t m_videoPlanesDrawn = 0;
};

} // namespace render
