#pragma once
// The framebuffer of the 3D context's GL back end: the back buffer (the
// plane's on-screen framebuffer, or two colour textures the plane shows in
// turn) and render-to-texture storage, with depth and stencil
// renderbuffers, its first clear and the back buffer's read-back into
// memory. Render to texture attaches the script's textures in place of
// the target's own colour texture (up to four colour outputs, a cube face
// by its surface selector); detaching one leaves its contents in the
// texture. Every operation, the destructor included, needs the host's GL
// context current.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/gl/GpuDetection.h"

#include <cstdint>

namespace render {

class GLRenderStateCache;
class GLRenderTargetHost;

class GLRenderTarget3D final : public RenderTarget3D {
public:
    // The current-framebuffer cache's value for the plane's own framebuffer.
    static constexpr uint32_t kHostFramebuffer = 0xFFFFFFFFu;

    GLRenderTarget3D(GLRenderTargetHost& host, GLRenderStateCache& cache, const GpuCapabilities& capabilities,
                     bool isBackBuffer);
    ~GLRenderTarget3D() override;
    GLRenderTarget3D(const GLRenderTarget3D&) = delete;
    GLRenderTarget3D& operator=(const GLRenderTarget3D&) = delete;

    // The storage size of a request: powers of two on a host that needs
    // them, then multiples of 32 for an off-screen back buffer.
    void allocationSize(int32_t width, int32_t height, int32_t& allocatedWidth, int32_t& allocatedHeight) const;
    bool matches(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format) const;
    // Stores the visible size; new storage unless the current one matches.
    bool configure(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format);
    // The core's face: the configuration includes the render-target flag
    // of the texture it was made for.
    bool matches(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format,
                 bool renderTargetFlag) const override;
    bool configure(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format,
                   bool renderTargetFlag) override;
    // Texture kinds 1, 2, 7 and 8 only; one texture an attachment. A
    // texture cleared just before counts as the target's first clear.
    void attachColor(TextureCore3D* texture, int32_t surfaceSelector, int32_t outputs) override;
    void attachColorAt(int32_t output, TextureCore3D* texture, int32_t surfaceSelector) override;
    void detachColor() override;
    void detachColorAt(int32_t output) override;
    // The texture attached as colour output 'output' (0..3), or null.
    TextureCore3D* attachedTexture(int32_t output) const { return m_attachments[output].texture; }
    // Keeps storage that is large enough and alike, else recreates it.
    bool ensureAtLeast(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format);
    // Makes it the current framebuffer; the first bind clears depth (to 0)
    // and stencil.
    bool bind();
    void release();
    // After a present the default framebuffer (or the plane's) is bound again.
    void releaseBindingAfterPresent();
    // Copies min(width, visible width) x min(height, visible height)
    // pixels, GL's bottom row first, as 32-bit BGRA words; 'opaque' forces
    // alpha to 0xFF. Nothing without a destination, for an empty size or
    // rows shorter than 4 * width.
    void readPixels(uint8_t* destination, int32_t width, int32_t height, int32_t rowBytes, bool opaque);
    // An off-screen back buffer draws into one colour texture while the
    // plane shows the other.
    void swapColourBuffers();
    uint32_t frontColourTexture() const { return m_colour[1 - m_attached]; }
    // Copies the visible picture into level 0 of the GL texture 'texture'
    // on the host's texture target, as RGB, GL's bottom row first (for a
    // host that keeps the shown frame apart); nothing for texture 0. Texture
    // unit 0 is left with no texture bound.
    void copyContentsToTexture(uint32_t texture);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t allocatedWidth() const { return m_allocatedWidth; }
    int32_t allocatedHeight() const { return m_allocatedHeight; }
    bool onScreen() const { return m_onScreen; }
    bool isBackBuffer() const { return m_isBackBuffer; }
    bool depthAndStencil() const { return m_depthAndStencil; }
    bool cleared() const { return m_cleared; }
    uint32_t framebuffer() const { return m_framebuffer; }
    uint32_t packedDepthStencil() const { return m_packedDepthStencil; }
    uint32_t depthRenderbuffer() const { return m_depth; }
    uint32_t stencilRenderbuffer() const { return m_stencil; }

private:
    bool createStorage(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format);
    void attachDepthAndStencil(int32_t width, int32_t height);
    uint32_t makeColourTexture(int32_t width, int32_t height, int32_t internalFormat, int32_t format, int32_t type) const;
    bool bindFramebufferCached();
    // Binds 'texture' (face 'surfaceSelector') as colour attachment 'output'.
    bool attachTexture(int32_t output, TextureCore3D* texture, int32_t surfaceSelector);
    void detachTexture(int32_t output, bool emptyCubeCopy);

    struct Attachment {
        TextureCore3D* texture = nullptr;
        int32_t face = 0;
        uint32_t target = 0;   // the GL attachment target: 2D, or a cube face
    };

    GLRenderTargetHost& m_host;
    GLRenderStateCache& m_cache;
    const GpuCapabilities& m_capabilities;
    bool m_isBackBuffer;
    bool m_cleared = false;
    bool m_onScreen = false;
    uint32_t m_framebuffer = 0;
    uint32_t m_colour[2] = {};
    int32_t m_attached = 0;
    uint32_t m_packedDepthStencil = 0;
    uint32_t m_depth = 0;
    uint32_t m_stencil = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_allocatedWidth = 0;
    int32_t m_allocatedHeight = 0;
    int32_t m_antiAlias = 0;
    bool m_depthAndStencil = false;
    int32_t m_format = 0;
    bool m_renderTargetFlag = false;
    Attachment m_attachments[4];
    uint32_t m_drawBuffers[4] = {};   // GL's draw-buffer list: output 0 and the attached others
    bool m_drawBuffersChanged = true;
};

} // namespace render
