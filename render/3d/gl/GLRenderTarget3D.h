#pragma once
// The framebuffer of the 3D context's GL back end: the back buffer (the
// plane's on-screen framebuffer, or two colour textures the plane shows in
// turn) and render-to-texture storage, with depth and stencil
// renderbuffers, its first clear and the back buffer's read-back into
// memory. The texture attachments of render to texture come with the GL
// textures: until then attaching and detaching do nothing. Every
// operation, the destructor included, needs the host's GL context current.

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
    void attachColor(TextureCore3D*, int32_t, int32_t) override { }
    void attachColorAt(int32_t, TextureCore3D*, int32_t) override { }
    void detachColor() override { }
    void detachColorAt(int32_t) override { }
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
};

} // namespace render
