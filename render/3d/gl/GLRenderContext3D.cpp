// The GL back end's lifecycle, detection, factories, presentation and
// read-back; the draw is in GLRenderContext3DDraw.cpp.

#include "render/3d/gl/GLRenderContext3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLBuffers3D.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/3d/gl/GLStage3DHost.h"
#include "render/3d/gl/GLCubeTexture3D.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/gl/GLVideoTexture3D.h"

#include <algorithm>

namespace render {

namespace {

// The back buffer's read-back, inside a scope of its own.
class ScopedReader final : public BackBufferReader {
public:
    ScopedReader(const GLRenderContext3D& context, GLRenderTarget3D& target) : m_context(context), m_target(target) { }
    // Enters a scope of its own because readBack() holds none while the host runs. If that fails,
    // the pixels are left untouched and the answer is false.
    bool readPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool opaque) override
    {
        GLContextScope scope = m_context.resourceScope();
        if (!scope.entered())
            return false;
        m_target.readPixels(pixels, width, height, rowBytes, opaque);
        return true;
    }

private:
    const GLRenderContext3D& m_context;
    GLRenderTarget3D& m_target;
};

} // namespace

// Only ties the context to its host; the capabilities keep their defaults until initialize() or
// initializeFrom() succeeds.
GLRenderContext3D::GLRenderContext3D(GLStage3DHost& host, int32_t profile)
    : RenderContext3D(profile)
    , m_host(host)
{
    m_host.attachContext(this);
}

// The release is not left to the base class, whose destructor runs after the caches declared in
// this class are gone.
GLRenderContext3D::~GLRenderContext3D()
{
    // The resources let go of their GL objects while the caches and the
    // host they use still stand; then the framebuffers, in the teardown's
    // own scope.
    releaseResourcesForTeardown();
    {
        GLContextScope scope(m_host, GLScopeKind::kTeardown, this, GLScopeKind::kNoPartner, nullptr, false, false);
        deleteRenderTargets();
    }
    m_host.detach();
}

// The caller keeps the returned scope alive while its GL work runs and asks entered() first. Kind
// and partner mirror the scope draw() opens, so the two are changed together.
GLContextScope GLRenderContext3D::resourceScope(bool mayRaise) const
{
    return GLContextScope(m_host, GLScopeKind::kResourceWork, this, GLScopeKind::kDrawing, this, false, mayRaise);
}

bool GLRenderContext3D::initialize()
{
    GlInfo info;
    {
        // No owner: the first draw afterwards finds a dirty scope.
        GLContextScope scope(m_host, GLScopeKind::kResourceWork, nullptr, GLScopeKind::kNoPartner, nullptr, false);
        if (!scope.entered())
            return false;
        // Copied out so that detection runs after the scope has ended, on plain values, just as it
        // does for a described device.
        info = readCurrentGlInfo(m_host.glMajorVersion());
    }
    return initializeFrom(info);
}

// A failed detection leaves the context as it was. On success the context takes the profile found
// in the detected capabilities.
bool GLRenderContext3D::initializeFrom(const GlInfo& info)
{
    const std::optional<GpuCapabilities> detected = detectGpu(info, profile());
    if (!detected)
        return false;
    m_capabilities = *detected;
    setProfile(m_capabilities.profile);
    // Rebuilt for this device, so that no more streams are managed than it has vertex attributes.
    m_streams = GLVertexStreams(std::min(info.maxVertexAttribs, kGLStreams));
    resetCaches();
    return true;
}

// The back buffer lets go of its binding before the core's own step; when the scope cannot be
// entered, neither happens.
void GLRenderContext3D::afterPresent()
{
    GLContextScope scope = resourceScope();
    if (!scope.entered())
        return;
    if (GLRenderTarget3D* target = backBuffer())
        target->releaseBindingAfterPresent();
    RenderContext3D::afterPresent();
}

// The downcast relies on createRenderTarget() making GLRenderTarget3D objects. A null target stays
// null, and the callers here check for it.
GLRenderTarget3D* GLRenderContext3D::backBuffer() const { return static_cast<GLRenderTarget3D*>(backBufferTarget()); }

Texture2DCore3D* GLRenderContext3D::createTexture(int32_t width, int32_t height, int32_t format, bool renderTarget,
                                                  int32_t streamingLevels)
{
    auto* texture = new GLTexture3D(this, width, height, format, renderTarget, streamingLevels);
    registerResource(texture);
    return texture;
}

CubeTextureCore3D* GLRenderContext3D::createCubeTexture(int32_t edge, int32_t format, bool renderTarget,
                                                       int32_t streamingLevels)
{
    auto* texture = new GLCubeTexture3D(this, edge, format, renderTarget, streamingLevels);
    registerResource(texture);
    return texture;
}

VideoTextureCore3D* GLRenderContext3D::createVideoTexture()
{
    auto* texture = new GLVideoTexture3D(this);
    registerResource(texture);
    return texture;
}

RectangleTextureCore3D* GLRenderContext3D::createRectangleTexture(int32_t width, int32_t height, int32_t format,
                                                                  bool renderTarget)
{
    auto* texture = new GLRectangleTexture3D(this, width, height, format, renderTarget);
    registerResource(texture);
    return texture;
}

ProgramCore3D* GLRenderContext3D::createProgram()
{
    auto* program = new GLProgram3D(this);
    registerResource(program);
    return program;
}

IndexBufferCore3D* GLRenderContext3D::createIndexBuffer(int32_t indexCount, int32_t usage)
{
    auto* buffer = new GLIndexBuffer3D(this, usage, indexCount);
    registerResource(buffer);
    buffer->allocate();
    return buffer;
}

VertexBufferCore3D* GLRenderContext3D::createVertexBuffer(int32_t vertexCount, int32_t dwordsPerVertex, int32_t usage,
                                                          int32_t instancesPerElement)
{
    auto* buffer = new GLVertexBuffer3D(this, usage, vertexCount, dwordsPerVertex, instancesPerElement);
    registerResource(buffer);
    buffer->allocate();
    return buffer;
}

RenderTarget3D* GLRenderContext3D::createRenderTarget(bool isBackBuffer)
{
    return new GLRenderTarget3D(m_host, m_stateCache, m_capabilities, isBackBuffer);
}

void GLRenderContext3D::placementChanged()
{
    const int32_t* p = devicePlacement();
    m_host.placeBackBuffer(p[0], p[1], p[2], p[3]);
}

bool GLRenderContext3D::presentToPlane()
{
    GLRenderTarget3D* target = backBuffer();
    return target && m_host.presentBackBuffer(*target);
}

bool GLRenderContext3D::readBack(LockablePixelStore* store)
{
    GLRenderTarget3D* target = backBuffer();
    if (!store || !target)
        return false;
    // Lives on this stack frame, so the host may use it only until its readBack() returns.
    ScopedReader reader(*this, *target);
    return m_host.readBack(reader, *store);
}

// Appends to 'out' without clearing it; the scope is opened purely as a probe.
void GLRenderContext3D::driverInfo(std::string& out) const
{
    out += "OpenGL";
    GLContextScope scope = resourceScope();
    if (!scope.entered())
        out += " (Context Failed)";
}

bool GLRenderContext3D::isContextLost() const { return m_host.contextLost(); }

// Compares identities, not GL buffer names: a resource that swaps its buffer object under the same
// identity has to call forgetArrayBuffer() first, or the bind is skipped. On Adreno, a draw that
// changes the program binds again even when the cache matches.
void GLRenderContext3D::bindArrayBuffer(uint32_t identity, uint32_t bufferObject)
{
    if (m_streams.arrayBuffer() == identity && !(m_capabilities.quirks.adreno && m_adrenoProgramChanged))
        return;
    m_streams.forgetArrayBuffer();
    eagl::gl().glBindBuffer(GL_ARRAY_BUFFER, bufferObject);
    m_streams.noteArrayBuffer(identity);
}

// Identity 0 stands for nothing known to be bound, so callers need a nonzero one: right after
// resetCaches() a 0 would match and skip the bind.
void GLRenderContext3D::bindElementBuffer(uint32_t identity, uint32_t bufferObject)
{
    if (m_elementBuffer == identity)
        return;
    m_elementBuffer = identity;
    eagl::gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferObject);
}

// Forgets without touching GL, so the next draw sends its state again. The programs' records of
// sent constants stay, as uniform values live in the program object and not in the context's
// state.
void GLRenderContext3D::resetCaches()
{
    m_stateCache.reset();
    m_streams.reset();
    m_elementBuffer = 0;
}

} // namespace render
