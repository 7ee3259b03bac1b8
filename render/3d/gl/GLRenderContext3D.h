#pragma once
// The GL ES back end of the 3D context: the core's operations turned into
// GL calls on the plane's shared GL context. It detects the device (the
// profile, limits, compressed encodings, quirks and upload formats), makes
// the GL resources, runs every piece of GL work in a GLContextScope, and
// executes the core's clears and indexed draws through its GL state caches
// (render state, vertex streams, program, element buffer), so that an
// unchanged state costs no GL call.
//
// Made here: vertex and index buffers, programs linked from GLSL text,
// render targets and 2D, cube and rectangle textures.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLRenderStateCache.h"
#include "render/3d/gl/GLVertexStreams.h"
#include "render/3d/gl/GlInfo.h"
#include "render/3d/gl/GpuDetection.h"

#include <cstdint>
#include <string>

namespace render {

class GLRenderTarget3D;
class GLStage3DHost;

class GLRenderContext3D : public RenderContext3D {
public:
    // Attaches to 'host', which outlives the context.
    GLRenderContext3D(GLStage3DHost& host, int32_t profile);
    ~GLRenderContext3D() override;

    // Detection on the host's context; false when the device cannot run
    // the profile (or the scope fails).
    bool initialize() override;
    // Detection on a described device (tshltool caps --fake, tests).
    bool initializeFrom(const GlInfo& info);
    void afterPresent() override;
    bool draw() override;
    Texture2DCore3D* createTexture(int32_t width, int32_t height, int32_t format, bool renderTarget,
                                   int32_t streamingLevels) override;
    CubeTextureCore3D* createCubeTexture(int32_t edge, int32_t format, bool renderTarget, int32_t streamingLevels) override;
    RectangleTextureCore3D* createRectangleTexture(int32_t width, int32_t height, int32_t format,
                                                   bool renderTarget) override;
    VideoTextureCore3D* createVideoTexture() override;
    ProgramCore3D* createProgram() override;
    IndexBufferCore3D* createIndexBuffer(int32_t indexCount, int32_t usage) override;
    VertexBufferCore3D* createVertexBuffer(int32_t vertexCount, int32_t dwordsPerVertex, int32_t usage,
                                           int32_t instancesPerElement) override;
    bool presentToPlane() override;
    bool readBack(LockablePixelStore* store) override;
    // 2: "opengl".
    int32_t renderModeCode() const override { return 2; }
    // "OpenGL", with " (Context Failed)" when the GL context cannot be had.
    void driverInfo(std::string& out) const override;
    bool isContextLost() const override;
    uint32_t maxBackBufferSize() const override { return uint32_t(m_capabilities.maxSurfaceSize); }
    uint32_t compressedFormatMask() const override { return m_capabilities.compressedFormatMask; }
    RenderTarget3D* createRenderTarget(bool isBackBuffer) override;

    // ---- What the GL resources share with the draw ----
    GLStage3DHost& host() const { return m_host; }
    const GpuCapabilities& capabilities() const { return m_capabilities; }
    // The scope of resource work (uploads, allocation, deletion). The
    // scope of a deletion never raises: it runs from destructors.
    GLContextScope resourceScope(bool mayRaise = true) const;
    // Binds a buffer unless the cache names it already.
    void bindArrayBuffer(uint32_t identity, uint32_t bufferObject);
    void bindElementBuffer(uint32_t identity, uint32_t bufferObject);
    void forgetArrayBuffer() { m_streams.forgetArrayBuffer(); }
    void forgetElementBuffer() { m_elementBuffer = 0; }
    uint32_t currentProgram() const { return m_stateCache.currentProgram(); }
    void forgetCurrentProgram() { m_stateCache.setCurrentProgram(0); }

    GLRenderStateCache& stateCache() { return m_stateCache; }
    GLRenderTarget3D* backBuffer() const;

protected:
    // The plane follows the placement.
    void placementChanged() override;

private:
    void resetCaches();
    // Binds the state's render target and its viewport; null on failure.
    GLRenderTarget3D* bindTargetAndViewport(const Context3DState& state, bool dirty, GLDrawTarget& drawTarget);
    void drawIndexed(const Context3DState& state, const GLDrawTarget& target, bool dirty);
    void bindStreams(const Context3DState& state, bool dirty);
    bool takeNewestVideoFrames(const Context3DState& state);

    GLStage3DHost& m_host;
    GpuCapabilities m_capabilities;
    GLRenderStateCache m_stateCache;
    GLVertexStreams m_streams { 16 };
    uint32_t m_elementBuffer = 0;
    bool m_adrenoProgramChanged = false;
};

// Runs 'work' (given the context) inside a resource scope: false without a
// context, when the scope cannot be entered, or as 'work' answers.
template <class Work>
bool inResourceScope(GLRenderContext3D* context, Work&& work, bool mayRaise = true)
{
    if (!context)
        return false;
    GLContextScope scope = context->resourceScope(mayRaise);
    return scope.entered() && work(*context);
}

} // namespace render
