#pragma once
// The GL objects behind one render target: up to three framebuffers,
// seven renderbuffers by role and three textures, and the resolve steps
// that carry a frame from the framebuffer drawn into (multisampled or
// supersampled) to its destination: a texture, the window's drawable, or
// the next framebuffer. Built lazily on the first bind after a setting
// changed, from the sample mode the platform context gives for its level.

#include "player/display/context/SurfaceLink.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class GLDisplayContext;
class GlPlatformContext;

class GLFramebufferChain final : public coreplayer::SurfaceLink {
public:
    // kStepResolveBlit: a blit at the render size (a multisampled source
    // resolved before a supersampled one is scaled down).
    enum StepKind : int32_t { kStepBlit = 0, kStepMultisampleResolve = 1, kStepCopy = 2, kStepDraw = 3, kStepResolveBlit = 4 };
    struct Step {
        int32_t kind = 0;
        // -1: none; the framebuffer count: the window's framebuffer.
        int32_t source = -1;
        int32_t destination = -1;
        // -1: none; the texture count: the attached texture.
        int32_t texture = -1;

        bool operator==(const Step&) const = default;
    };
    enum RenderbufferRole : int32_t {
        kRoleMultisampleColor = 0,
        kRoleDrawable = 1,
        kRoleDepth = 2,
        kRoleStencil = 3,
        kRoleDepthStencil = 4,
        kRoleCoverage = 5,
        kRoleTextureColor = 6,
        kRoleCount = 7,
    };

    // Registered with the display context's resource list.
    GLFramebufferChain(GlPlatformContext& platform, GLDisplayContext& display);
    ~GLFramebufferChain() override;

    void releaseGpuResources() override { release(); }
    bool restoreOrTest() override { return true; }

    // A screen chain of that logical size (an attached texture is dropped).
    void setWindowSize(int32_t width, int32_t height);
    // An off-screen chain of that size.
    void setSize(int32_t width, int32_t height);
    void attachTexture(uint32_t texture, int32_t width, int32_t height, bool textureOnly);
    void setSampleMode(int32_t level);
    // An off-screen chain sampled by the screen's table of modes (where the
    // platform offers multisampling on the screen only).
    void setScreenSampleModes(bool on);
    void setSingleSample(bool single);
    // Draws at 'factor' times the logical size on top of the sample mode
    // (1: as the mode says), scaled down with linear filtering by the
    // resolve: with four samples, factor 2 gives sixteen a pixel.
    void setSupersample(int32_t factor);
    int32_t supersample() const { return m_supersample; }
    void setDepthStencilOption(bool on);
    void setRenderToTexture(bool on);
    // 1 for a target of the "direct" mode (the pool matches on it).
    void setModeFlag(int32_t flag) { m_modeFlag = flag; }
    int32_t modeFlag() const { return m_modeFlag; }
    // A screen chain whose colour outlives the resolve at present (only
    // depth and stencil are discarded after it), for a display context
    // that redraws only what changed since the last frame.
    void setKeepsColour(bool keeps) { m_keepsColour = keeps; }
    bool keepsColour() const { return m_keepsColour; }
    int32_t logicalWidth() const { return m_logicalWidth; }
    int32_t logicalHeight() const { return m_logicalHeight; }
    void scheduleCopy(const SRECT& rect);

    // Builds when needed, then binds the framebuffer drawn into; with
    // 'setViewport' the viewport covers 'rect' (or the render size).
    bool bind(const SRECT* rect, bool setViewport);
    // Binds the last texture on 'unit' (filter 2 linear, else nearest).
    bool bindTexture(int32_t unit, int32_t filter);
    // Attaches the window's colour renderbuffer to the last framebuffer;
    // 'status' gets GL_FRAMEBUFFER_COMPLETE on success.
    bool attachDrawable(uint32_t renderbuffer, bool force, uint32_t* status = nullptr);
    void detachTexture();
    // Runs the resolve steps for 'rect' (the whole logical size when null).
    bool resolve(const SRECT* rect);
    void release();

    int32_t framebufferCount() const { return m_framebufferCount; }
    int32_t textureCount() const { return m_textureCount; }
    int32_t stepCount() const { return m_stepCount; }
    const Step& step(int32_t index) const { return m_steps[index]; }
    uint32_t framebuffer(int32_t index) const { return m_framebuffers[index]; }
    uint32_t texture(int32_t index) const { return m_textures[index]; }
    // The texture that holds the final image: the attached one, the last
    // texture, or 0.
    uint32_t finalTexture() const;
    uint32_t renderbuffer(int32_t role) const { return m_renderbuffers[role]; }
    int32_t renderbufferSamples(int32_t role) const { return m_renderbufferSamples[role]; }
    int32_t reportedWidth() const { return m_reportedWidth; }
    int32_t reportedHeight() const { return m_reportedHeight; }
    int32_t renderWidth() const { return m_renderWidth; }
    int32_t renderHeight() const { return m_renderHeight; }
    float scale() const { return m_scale; }
    bool isScreen() const { return m_screen; }
    bool needsRebuild() const { return m_rebuild; }
    // Successful builds so far.
    int32_t buildCount() const { return m_buildCount; }

private:
    void setLogicalSize(int32_t width, int32_t height, bool screen);
    bool build();
    bool buildObjects(bool exact, bool depthStencil, bool coverage, int32_t samples, int32_t coverageSamples);
    bool makeRenderbuffer(int32_t role, bool exact, int32_t width, int32_t height, int32_t samples, int32_t coverageSamples);
    bool makeTexture(int32_t index, bool exact, int32_t width, int32_t height);
    bool attachAndCheck();
    bool attachOwnerTexture();
    void bindStepFramebuffers(const Step& step);
    uint32_t framebufferName(int32_t index) const;
    uint32_t textureName(int32_t index) const;
    void copyIntoBoundTexture(const SRECT& scaled);
    void drawTexturedQuad(const SRECT& rect, const SRECT& scaled, int32_t texture);
    bool makeBlitProgram();
    void discardAfterRead(int32_t framebuffer);
    void markRebuild() { m_rebuild = true; }

    GlPlatformContext& m_platform;
    GLDisplayContext& m_display;
    bool m_rebuild = true;
    bool m_screen = false;
    bool m_screenModes = false;
    bool m_textureOnly = false;
    bool m_renderToTexture = false;
    uint32_t m_attachedTexture = 0;
    int32_t m_logicalWidth = 0;
    int32_t m_logicalHeight = 0;
    int32_t m_attachedWidth = 0;
    int32_t m_attachedHeight = 0;
    int32_t m_reportedWidth = 0;
    int32_t m_reportedHeight = 0;
    int32_t m_renderWidth = 0;
    int32_t m_renderHeight = 0;
    float m_scale = 1;
    int32_t m_level = 0;
    int32_t m_appliedLevel = -1;
    bool m_single = true;
    bool m_appliedSingle = true;
    int32_t m_supersample = 1;
    bool m_depthStencil = false;
    bool m_appliedDepthStencil = false;
    bool m_copyPending = false;
    SRECT m_copyRect;
    int32_t m_framebufferCount = 0;
    int32_t m_textureCount = 0;
    int32_t m_framebufferTexture[3] = { -1, -1, -1 };
    // Which renderbuffer role carries each framebuffer's colour (-1: a texture).
    int32_t m_framebufferColorRole[3] = { -1, -1, -1 };
    uint32_t m_framebuffers[3] = {};
    uint32_t m_textures[3] = {};
    uint32_t m_renderbuffers[kRoleCount] = {};
    int32_t m_textureWidth[3] = {};
    int32_t m_textureHeight[3] = {};
    int32_t m_renderbufferWidth[kRoleCount] = {};
    int32_t m_renderbufferHeight[kRoleCount] = {};
    int32_t m_renderbufferSamples[kRoleCount] = {};
    int32_t m_renderbufferCoverage[kRoleCount] = {};
    int32_t m_stepCount = 0;
    Step m_steps[4];
    int32_t m_filter = 0;
    uint32_t m_program = 0;
    int32_t m_imageLocation = -1;
    bool m_attachPending = false;
    int32_t m_buildCount = 0;
    int32_t m_modeFlag = 0;
    bool m_keepsColour = false;
};

} // namespace render
