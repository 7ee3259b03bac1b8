#pragma once
// The GL ES display context of a player view, abstract: the two GL modes
// derive from it. It owns the GL platform context, chooses the drawable
// configuration for the antialias level, caches the GL binding state
// (framebuffer, viewport, scissor), binds the screen as render target,
// clears it to the stage background, presents, pools off-screen render
// targets and keeps the list of GPU resources that are released when the
// GL context goes and restored, in the order they registered, when it
// comes back. GL runs on the player thread, under the context's lock
// where others could interleave.

#include "player/display/context/DisplayContext.h"
#include "player/display/context/SurfaceLink.h"
#include "render/gpu/context/DrawableConfig.h"
#include "render/gpu/context/DrawableDescription.h"
#include "render/gpu/context/GlDisplayHost.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace base { class SpinLock; }

namespace render {

class GLFramebufferChain;
class GlPlatformContext;

class GLDisplayContext : public coreplayer::DisplayContext, public coreplayer::SurfaceLinkOwner {
public:
    // State-dirty bits.
    static constexpr int32_t kDirtyFramebuffer = 0x1;
    static constexpr int32_t kDirtyViewportScale = 0x2;
    static constexpr int32_t kDirtyViewport = 0x4;
    static constexpr int32_t kDirtyScissor = 0x8;
    static constexpr int32_t kDirtyAll = 0xf;
    static constexpr int32_t kLevels = 3;

    // 'platform' (made by the view client) is initialised with the host's
    // description here and dropped when that fails. GL is not touched
    // until initialize.
    GLDisplayContext(coreplayer::View* view, GlDisplayHost& host, base::SpinLock& globalsLock,
                     std::unique_ptr<GlPlatformContext> platform, int32_t width, int32_t height);
    ~GLDisplayContext() override;

    // DisplayContext.
    bool screenNeedsResize(int32_t width, int32_t height) override;
    void present() override;
    bool keepsFrame() override { return m_contentsRetained; }
    void setKeepsFrame(bool keeps) override { m_contentsRetained = keeps; }
    // CPU stores only (flag 0x100), null for every other request.
    LockablePixelStore* createSurface(int32_t width, int32_t height, int32_t format, int32_t flags) override;
    // "OpenGLES2," and, when the context can be made current, the renderer
    // and version strings.
    bool describe(std::string& out) override;

    // The resource list, driven from outside, is a context loss (release)
    // and its recovery (initialize).
    void releaseAll() override { releaseGpu(); }
    bool restoreAll() override { return initialize(); }

    GlPlatformContext* platformContext() const { return m_platform.get(); }
    GlDisplayHost& host() const { return m_host; }
    void clearToBackground();
    bool setAntialiasLevel(int32_t antialiasSize, bool apply);
    // Drops every GL object the context and its resources hold.
    virtual void releaseGpu();
    virtual bool initialize();
    bool makeCurrent();
    virtual void composeScreen() = 0;
    virtual void drawScreen() = 0;
    const float* projection() const { return m_projection; }
    // Applies drawable changes (reconfiguring, releasing and restoring as
    // the change bits ask) and a new size.
    bool resizeDrawable(int32_t width, int32_t height);

    // Configuration.
    bool configure(bool choose, bool releaseFirst);
    int32_t colorClass() const { return m_colorClass; }
    int32_t configurationForLevel(int32_t level) const { return level >= 0 && level < kLevels ? m_configIndex[level] : -1; }
    int32_t fallbackConfiguration() const { return m_fallbackIndex; }
    int32_t antialiasLevel() const { return m_level; }
    int32_t appliedLevel() const { return m_appliedLevel; }
    bool offscreenTargetInUse() const { return m_offscreenInUse; }
    GLFramebufferChain* renderTarget() const { return m_renderTarget.get(); }

    // The binding cache. Framebuffer 0 is the window's (the platform
    // context's framebuffer of the drawable).
    void bindFramebuffer(uint32_t name);
    void invalidateFramebuffer(uint32_t name);
    void setViewport(const SRECT& rect, float scale);
    // Framebuffer pixels a target pixel of the bound framebuffer covers.
    float viewportScale() const { return m_viewportScale; }
    void setViewportSize(int32_t width, int32_t height, float scale);
    void setScissor(const SRECT* rect);
    void setLogicalSize(int32_t width, int32_t height, bool on);
    bool bindScreen(bool recreate, const SRECT* rect, bool setViewport);
    void markStateDirty() { m_dirty = kDirtyAll; }
    int32_t dirtyBits() const { return m_dirty; }
    uint32_t boundFramebuffer() const { return m_boundFramebuffer; }
    const SRECT& scissorRect() const { return m_scissorRect; }
    bool scissorOn() const { return m_scissorOn; }
    bool scissorEmpty() const { return m_scissorEmpty; }

    // The pool of off-screen targets.
    std::unique_ptr<GLFramebufferChain> acquireTarget(int32_t modeFlag, int32_t width, int32_t height);
    void releaseTarget(std::unique_ptr<GLFramebufferChain> target);
    size_t pooledTargets() const { return m_pool.size(); }

    void clear(float r, float g, float b, float a, bool depthOn, float depth, bool stencilOn, int32_t stencil);
    void resetGlState();
    // Drains the GL errors; the last one read (0 when none). Out of memory
    // runs the player's shortage handling once.
    int32_t checkGlError();
    // Runs the player's shortage handling unless it ran already.
    void noteOutOfMemory();

    // Set while a Stage3D plane presents the screen itself.
    void setStage3DDrawsItself(bool on) { m_stage3DDrawsItself = on; }
    bool stage3DDrawsItself() const { return m_stage3DDrawsItself; }
    bool planeBelowFrame() const override { return m_stage3DDrawsItself; }
    int32_t drawableWidth() const { return m_width; }
    int32_t drawableHeight() const { return m_height; }
    const DrawableDescription& drawableDescription() const { return m_description; }

private:
    bool chooseConfigurations();
    bool applyLevel();
    void useOffscreenPath(int32_t level);
    void setupTarget(GLFramebufferChain& target, int32_t modeFlag, int32_t width, int32_t height);
    void readDrawableSize();
    void reportGpuIdentity();
    ConfigWants configWants() const;
    bool isDirectMode() { return kind() == coreplayer::DisplayContextKind::Direct; }

    GlDisplayHost& m_host;
    base::SpinLock& m_globalsLock;
    std::unique_ptr<GlPlatformContext> m_platform;
    DrawableDescription m_description;
    std::unique_ptr<GLFramebufferChain> m_renderTarget;
    bool m_forcesOffscreen = false;
    bool m_offscreenInUse = false;
    int32_t m_colorClass = -1;
    int32_t m_configIndex[kLevels] = { -1, -1, -1 };
    DrawableConfig m_configs[kLevels];
    int32_t m_fallbackIndex = -1;
    DrawableConfig m_fallback;
    int32_t m_level = 0;
    int32_t m_appliedLevel = 0;
    bool m_contentsRetained = false;
    float m_projection[4] = { 0, 0, -1, 1 };
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_logicalWidth = 0;
    int32_t m_logicalHeight = 0;
    bool m_logicalScaling = false;
    int32_t m_dirty = kDirtyAll;
    uint32_t m_boundFramebuffer = 0;
    float m_viewportScale = 1;
    SRECT m_viewport { 0, 0, 0, 0 };
    SRECT m_scissorRect;
    bool m_scissorOn = false;
    bool m_scissorEmpty = false;
    std::vector<std::unique_ptr<GLFramebufferChain>> m_pool;
    bool m_stage3DDrawsItself = false;
};

} // namespace render
