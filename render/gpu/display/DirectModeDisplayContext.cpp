/*
 * Shows the CPU-painted screen on the drawable in two steps. composeScreen binds framebuffer 0,
 * clears it and drops the Stage3D flag; drawScreen then draws the video planes and lays the screen
 * texture over them as quads, so composing comes first and setStage3DDrawn belongs between the
 * two. The content rectangles and the viewport request persist from frame to frame until set
 * again, and decide which quads drawScreen sends. A change of size replaces the screen store as a
 * whole, on the same texture host.
 */
#include "render/gpu/display/DirectModeDisplayContext.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/display/GLVideoPlane.h"
#include "render/gpu/display/GpuFrameSurface.h"
#include "player/display/context/DisplayGPULock.h"

#include <utility>

namespace render {

using eagl::gl;

namespace {

// The plane program that draws the screen texture: texels as they are
// when uploaded as BGRA or stored in 16 bits, red and blue exchanged for
// the 32-bit stores uploaded as RGBA.
int32_t screenProgramType(const GLScreenTexture& screen)
{
    const int32_t format = screen.format();
    if (screen.uploadFormat() == GL_BGRA_EXT || format == 0)
        return 0;
    return format == 1 || format == 2 ? 1 : 0;
}

} // namespace

DirectModeDisplayContext::DirectModeDisplayContext(coreplayer::View* view, GlDisplayHost& host, base::SpinLock& globalsLock,
                                                   std::unique_ptr<GlPlatformContext> platform, int32_t width, int32_t height)
    : GLDisplayContext(view, host, globalsLock, std::move(platform), width, height)
    , m_textures(*this, globalsLock, nullptr, true)
    , m_readBack(globalsLock)
    , m_planePrograms(this)
{
    // Allocated by initialize, with the context's other resources.
    m_screen = std::make_unique<GLScreenTexture>(m_textures, width, height, kScreenFlags);
}

DirectModeDisplayContext::~DirectModeDisplayContext()
{
    // The base version is called by name, so the host gets no gpuResourcesGoing on this path,
    // unlike in releaseGpu below.
    GLDisplayContext::releaseGpu();
    m_screen.reset();
}

void DirectModeDisplayContext::releaseGpu()
{
    host().gpuResourcesGoing();
    GLDisplayContext::releaseGpu();
}

bool DirectModeDisplayContext::initialize()
{
    return GLDisplayContext::initialize() && m_screen && m_screen->allocate();
}

bool DirectModeDisplayContext::buildScreen(int32_t width, int32_t height, int32_t flags)
{
    // The old store goes before its replacement is made, so the two never exist together. Pointers
    // handed out by getScreenSurface or screenTexture dangle from here on and must be fetched
    // again.
    m_screen.reset();
    m_screen = std::make_unique<GLScreenTexture>(m_textures, width, height, flags);
    return m_screen->allocate();
}

bool DirectModeDisplayContext::resizeScreen(int32_t width, int32_t height)
{
    // The drawable is resized even when the screen store already fits; a failure there leaves the
    // store as it was.
    if (!resizeDrawable(width, height) || !m_screen)
        return false;
    if (m_screen->width() == width && m_screen->height() == height && m_screen->isValid())
        return true;
    // A released screen is 0 x 0 and is built again here, at the new size.
    const int32_t flags = m_screen->flags() | kTextureKeepsBuffer;
    buildScreen(width, height, flags);
    return true;
}

LockablePixelStore* DirectModeDisplayContext::createSurface(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    makeCurrent();
    if (flags & kSurfaceGpuOnly)
        return nullptr;
    return GLDisplayContext::createSurface(width, height, format, flags);
}

VideoFrameSink* DirectModeDisplayContext::createGpuSurface(int32_t width, int32_t height, int32_t flags)
{
    makeCurrent();
    return makeGpuFrameSurface(*this, width, height, flags);
}

std::unique_ptr<coreplayer::VideoPlane> DirectModeDisplayContext::createVideoPlane()
{
    return std::make_unique<GLVideoPlane>(*this);
}

void DirectModeDisplayContext::setContentRects(std::vector<SRECT> rects) { m_contentRects = std::move(rects); }

void DirectModeDisplayContext::setViewportRequest(const coreplayer::ViewportRequest& request)
{
    // The request only points to its source rectangle, so the rectangle is copied and the stored
    // pointer turned to the copy: the caller's own may end after this call. Without a source
    // rectangle the pointer stays null.
    m_viewportRequest = request;
    m_hasRequestSource = request.sourceRect != nullptr;
    if (m_hasRequestSource)
        m_requestSource = *request.sourceRect;
    m_viewportRequest.sourceRect = m_hasRequestSource ? &m_requestSource : nullptr;
}

void DirectModeDisplayContext::composeScreen()
{
    // The off-screen target, when there is one, was resolved into the
    // drawable already: the screen is composed there.
    bindFramebuffer(0);
    setViewportSize(drawableWidth(), drawableHeight(), 1);
    clearToBackground();
    // A Stage3D plane that presents sets it again after composing.
    m_stage3DDrawn = false;
}

bool DirectModeDisplayContext::begin(int32_t antialiasFactor)
{
    m_videoPlanes.setSubsamples(antialiasFactor);
    return GLDisplayContext::begin(antialiasFactor);
}

void DirectModeDisplayContext::drawScreen()
{
    // Both counts are cleared before the early return, so that presentedFrame does not take planes
    // of an earlier draw for planes of this one.
    m_quadsDrawn = 0;
    m_videoPlanesDrawn = 0;
    if (!m_screen || !m_screen->textureName())
        return;
    const coreplayer::Viewport placed = computeViewport(m_viewportRequest);
    const SRECT& stage = placed.content;
    const SRECT& viewRect = placed.viewport;
    setViewportSize(drawableWidth(), drawableHeight(), 1);
    // Video planes lie under the stage, which is blended over them.
    m_videoPlanesDrawn = m_videoPlanes.draw(m_planePrograms.programs, screenProjection());
    const bool blend = m_stage3DDrawn || m_videoPlanesDrawn > 0;
    const int32_t type = screenProgramType(*m_screen);
    // An empty list and one past the limit both end in the single whole-stage quad: 256 rectangles
    // can still be drawn singly, 257 cannot.
    const bool collected = !m_contentRects.empty() && m_contentRects.size() <= kMaxContentRects;
    if (collected) {
        bool anyInside = false;
        for (const SRECT& rect : m_contentRects) {
            SRECT inside;
            SRECT::intersect(inside, rect, stage);
            anyInside |= !inside.isEmpty();
        }
        if (!anyInside)
            return;
    }
    // Rectangles are drawn singly just when the stage and the view rectangle coincide: screen and
    // drawable pixels then share coordinates, so one rectangle serves as source and destination.
    // Otherwise one quad maps the whole stage onto the view rectangle.
    if (!(stage == viewRect) || !collected) {
        drawQuad(stage, viewRect, type, blend);
        return;
    }
    for (const SRECT& rect : m_contentRects) {
        SRECT inside;
        SRECT::intersect(inside, rect, stage);
        if (!inside.isEmpty())
            drawQuad(inside, inside, type, blend);
    }
}

PlaneProgramSet::Projection DirectModeDisplayContext::screenProjection() const
{
    // In a 640 x 480 drawable, x 0 and 640 go to -1 and 1, and y 0 and 480 to 1 and -1: the
    // negative scale turns rows down into GL's y up.
    return { 2.0f / float(drawableWidth()), -2.0f / float(drawableHeight()), -1, 1 };
}

void DirectModeDisplayContext::drawQuad(const SRECT& source, const SRECT& destination, int32_t type, bool blend)
{
    if (!m_screen->bind(0, 0))
        return;
    // Coordinates are divided by the texture's size, not the screen's: an edge at 640 in a texture
    // 1024 wide gives 0.625.
    const float tw = float(m_screen->textureWidth());
    const float th = float(m_screen->textureHeight());
    const float u0 = float(source.xmin) / tw, u1 = float(source.xmax) / tw;
    const float v0 = float(source.ymin) / th, v1 = float(source.ymax) / th;
    const float x0 = float(destination.xmin), x1 = float(destination.xmax);
    const float y0 = float(destination.ymin), y1 = float(destination.ymax);
    const PlaneProgramSet::Quad quad { { { x0, y0, u0, v0 }, { x1, y0, u1, v0 }, { x0, y1, u0, v1 }, { x1, y1, u1, v1 } } };
    m_planePrograms.programs.draw(screenProjection(), quad, nullptr, 0, blend ? 1 : 0, type);
    m_screen->unbind(0);
    ++m_quadsDrawn;
}

} // namespace render
