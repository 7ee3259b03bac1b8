#pragma once
// All the GL back end of the 3D context asks of the plane that owns the
// GL context and shows the back buffer: the scope's lock, ownership record
// and make-current, the render targets' texture target and on-screen
// framebuffer, the presentation steps, and the facts only the plane knows
// (the GL ES major version it reports, whether the context was lost).

#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLRenderTargetHost.h"
#include "render/3d/gl/Stage3DPresentation.h"

#include <cstdint>
#include <memory>

namespace render {

class GLRenderTarget3D;
class GLVideoSource3D;

class GLStage3DHost : public Stage3DPresentation, public GLContextHost, public GLRenderTargetHost {
public:
    // 2 gives the ES 2 format table and GLSL ES 1.00, whatever the driver
    // made.
    virtual int32_t glMajorVersion() const = 0;
    virtual bool contextLost() const = 0;
    // Shows the back buffer under the 2-D frame: an off-screen one is drawn
    // into the plane's destination first (it is stored upside down).
    virtual bool presentBackBuffer(GLRenderTarget3D& backBuffer) = 0;
    // Moves the plane to {left, top, right, bottom} (device pixels); an
    // empty rectangle leaves it to show at the stage's origin.
    virtual void placeBackBuffer(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // A GL video plane of the host's display for a video texture; none
    // where the host has no display to make one.
    virtual std::unique_ptr<GLVideoSource3D> createVideoSource();
};

} // namespace render
