#pragma once
// What a 3D render target asks of the plane that shows the back buffer:
// how GL textures are made there, whether the back buffer is the plane's
// own on-screen framebuffer (and then configuring and binding it), where
// the 3D area lies in it, and notice before GL objects are deleted.

#include <cstdint>

namespace render {

class GLRenderTargetHost {
public:
    virtual uint32_t textureTarget() const = 0;
    virtual bool needsPowerOfTwo() const = 0;
    virtual bool hasExtension(const char* name) const = 0;
    // The back buffer is the plane's framebuffer (else two colour textures
    // the plane shows, drawn upside down).
    virtual bool drawsOnScreen() const = 0;
    virtual bool configureFramebuffer(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil) = 0;
    virtual bool bindFramebuffer() = 0;
    virtual void prepareDelete() = 0;
    virtual int32_t viewportX() const = 0;
    virtual int32_t viewportY() const = 0;

protected:
    ~GLRenderTargetHost() = default;
};

} // namespace render
