/*
 * Runs a frame from the painted layer to the screen and manages the GPU renderer behind it. The
 * display list paints into the frame layer; end takes the areas painted, draws attached video
 * planes first and then has the renderer draw the layer over them. m_shown records what the screen
 * target holds, and anything that disturbs it clears the record, which forces a whole redraw. The
 * renderer is made on demand, shared with the texture host, and torn down under the GPU lock
 * before the base context releases its own objects.
 */
#include "render/gpu/display/GpuModeDisplayContext.h"

#include "platform/eagl/GlFunctions.h"
#include "player/display/context/DisplayGPULock.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/context/GLFramebufferChain.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/display/GLVideoPlane.h"
#include "render/gpu/display/GpuFrameSurface.h"
#include "render/gpu/atlas/GpuQuadAtlas.h"
#include "render/gpu/filters/GpuFilterFactory.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "render/gpu/textures/GLTextureSurface.h"

#include <cstring>
#include <utility>

namespace render {

using eagl::gl;

// The frame layer as the renderer samples it: the store's bytes went up
// as RGBA, so its texels hold red and blue exchanged.
class FrameLayerSource final : public TextureSource {
public:
    explicit FrameLayerSource(std::unique_ptr<FrameLayer>& layer)
        : m_layer(layer)
    {
    }

    bool bindTexture(GpuDisplayRenderer*, int unit, int, int filter) override { return m_layer && m_layer->bind(unit, filter); }
    void unbindTexture(GpuDisplayRenderer*, int unit) override
    {
        if (m_layer)
            m_layer->unbind(unit);
    }
    void releaseTexture(GpuDisplayRenderer*, bool) override { }
    int32_t width() const override { return m_layer ? m_layer->width() : 0; }
    int32_t height() const override { return m_layer ? m_layer->height() : 0; }
    int32_t textureWidth() const override { return m_layer ? m_layer->textureWidth() : 0; }
    int32_t textureHeight() const override { return m_layer ? m_layer->textureHeight() : 0; }
    uint32_t textureFormatFlags(GpuDisplayRenderer*) override
    {
        return (m_layer ? m_layer->textureFlags() : 0) | gpu::kTextureRedBlueExchanged;
    }

private:
    // A reference to the context's own pointer, not to the layer: when buildLayer replaces the
    // layer, this source samples the new one without being made again.
    std::unique_ptr<FrameLayer>& m_layer;
};

GpuModeDisplayContext::GpuModeDisplayContext(coreplayer::View* view, GlDisplayHost& host, base::SpinLock& globalsLock,
    std::unique_ptr<GlPlatformContext> platform, int32_t width, int32_t height)
    : GLDisplayContext(view, host, globalsLock, std::move(platform), width, height)
    , m_textures(*this, globalsLock, nullptr, false)
    , m_planePrograms(this)
    , m_screenTarget(*this)
    , m_layerSource(std::make_unique<FrameLayerSource>(m_layer))
    , m_readBack(globalsLock)
    , m_painter(*this)
{
    // Allocated by initialize, with the context's other resources.
    m_layer = std::make_unique<FrameLayer>(m_textures, width, height, kLayerFlags);
}

GpuModeDisplayContext::~GpuModeDisplayContext()
{
    // The renderer goes while the layer and the other members still stand. dropGpu is used rather
    // than releaseGpu, so the host is not notified from the destructor.
    dropGpu();
    m_layer.reset();
}

bool GpuModeDisplayContext::initialize()
{
    m_shown = {};
    return GLDisplayContext::initialize() && m_layer && m_layer->allocate();
}

bool GpuModeDisplayContext::buildLayer(int32_t width, int32_t height)
{
    m_shown = {};
    // The old layer is destroyed before the new one is made, so the two never hold memory at the
    // same time.
    m_layer.reset();
    m_layer = std::make_unique<FrameLayer>(m_textures, width, height, kLayerFlags);
    return m_layer->allocate();
}

bool GpuModeDisplayContext::resizeScreen(int32_t width, int32_t height)
{
    // Resizing the drawable clears the screen.
    m_shown = {};
    if (!resizeDrawable(width, height) || !m_layer)
        return false;
    if (m_layer->width() == width && m_layer->height() == height && m_layer->textureName())
        return true;
    // A released layer is 0 x 0 and is built again here, at the new size.
    buildLayer(width, height);
    return true;
}

bool GpuModeDisplayContext::begin(int32_t antialiasFactor)
{
    m_videoPlanes.setSubsamples(antialiasFactor);
    makeCurrent();
    return true;
}

void GpuModeDisplayContext::end()
{
    gpu::GpuDisplayRenderer* renderer = m_renderer ? m_renderer.get() : gpu::GpuDisplayRenderer::from(getGpuRenderer());
    // Taken before the early return below. Areas dropped there are not lost, because clearing
    // m_shown makes the next drawn frame a whole one.
    const std::vector<PixelRect> changed = m_layer ? m_layer->takeChangedAreas() : std::vector<PixelRect> {};
    if (!renderer || !m_layer || !m_layer->textureName()) {
        m_shown = {};
        return;
    }
    // SRECT lists both x values before the y values: a layer of 800 x 600 gives {0, 800, 0, 600}.
    const SRECT whole {0, m_layer->width(), 0, m_layer->height()};
    m_videoPlanesDrawn = 0;
    const bool planes = m_videoPlanes.count() > 0;
    if (planes) {
        drawVideoPlanes();
        // The renderer finds GL as the planes left it.
        renderer->resetGLState();
    }
    // The screen keeps the last frame where nothing was painted since
    // (the planes clear it whole).
    GLFramebufferChain* screen = offscreenTargetInUse() ? renderTarget() : nullptr;
    if (screen)
        screen->setKeepsColour(true);
    // The build count tells a rebuilt chain from the old one at the same address; without a chain
    // it is -1.
    const ShownFrame now {screen, screen ? screen->buildCount() : -1, renderer, whole};
    std::vector<SRECT> areas;
    // Without an offscreen chain there is no kept picture to add to, so the whole layer is drawn,
    // as it is when any part of the record differs.
    if (planes || !now.chain || !(now == m_shown))
        areas.push_back(whole);
    else
        for (const PixelRect& area : changed)
            areas.push_back({area.x0, area.x1, area.y0, area.y1});
    // Cleared until every area has been drawn, so a frame that fails part of the way is never
    // taken for a complete one.
    m_shown = {};
    bool drawn = true;
    for (SRECT area : areas) {
        SRECT::intersect(area, area, whole);
        if (area.isEmpty() || area.xmin >= area.xmax || area.ymin >= area.ymax)
            continue;
        // A failed area does not stop the others, but it keeps the frame from being recorded or
        // counted.
        if (!renderer->beginFrame(m_screenTarget, area, true)) {
            drawn = false;
            continue;
        }
        drawFrameLayer(*renderer);
        renderer->endFrame();
    }
    // A frame that drew planes or missed an area is drawn whole next time.
    if (drawn && !planes)
        m_shown = now;
    // A frame with nothing painted has no areas and still counts.
    if (drawn)
        ++m_gpuFrames;
}

void GpuModeDisplayContext::drawVideoPlanes()
{
    if (!bindScreen(false, nullptr, true))
        return;
    clearToBackground();
    // Maps drawable pixels, rows down, to clip space. At 800 x 600, x runs from 0 to 800 as -1 to
    // 1, and y from 0 to 600 as 1 to -1.
    const PlaneProgramSet::Projection projection { 2.0f / float(drawableWidth()), -2.0f / float(drawableHeight()), -1, 1 };
    m_videoPlanesDrawn = m_videoPlanes.draw(m_planePrograms.programs, projection);
    markStateDirty();
}

void GpuModeDisplayContext::drawFrameLayer(gpu::GpuDisplayRenderer& renderer)
{
    renderer.drawBitmap(m_layerSource.get(), coreplayer::TransformState::identity(false), 1, false);
}

coreplayer::DisplayPainter* GpuModeDisplayContext::framePainter(coreplayer::DisplayPainter& listPainter)
{
    // One painter serves every frame: the next call wraps another list painter in the same object,
    // so the pointer returned here must not be kept for the earlier one.
    m_painter.wrap(listPainter);
    return &m_painter;
}

LockablePixelStore* GpuModeDisplayContext::createSurface(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    if (flags & kSurfaceGpuOnly)
        return nullptr;
    if (!(flags & kSurfaceCpuAllowed)) {
        const GlPlatformContext* platform = platformContext();
        const int32_t limit = platform ? platform->caps().maxSize : 0;
        // A size over the limit gives null and not a CPU store: with a limit of 4096, a width of
        // 5000 ends here. Only a failed allocation further down reaches the fallback.
        if (width <= 0 || height <= 0 || !platform || width > limit || height > limit)
            return nullptr;
        // A copy, so that the 16-bit preference does not reach the fallback call.
        int32_t textureFlags = flags;
        if (platform->caps().prefer16BitTextures)
            textureFlags |= kTexture16Bit;
        auto surface = std::make_unique<GLTextureSurface>(m_textures, width, height, textureFlags);
        if (surface->allocate())
            return surface.release();
        flags |= kSurfaceCpuAllowed;
    }
    return GLDisplayContext::createSurface(width, height, format, flags);
}

VideoFrameSink* GpuModeDisplayContext::createGpuSurface(int32_t width, int32_t height, int32_t flags)
{
    return makeGpuFrameSurface(*this, width, height, flags);
}

std::unique_ptr<coreplayer::VideoPlane> GpuModeDisplayContext::createVideoPlane()
{
    return std::make_unique<GLVideoPlane>(*this);
}

GpuDisplayRenderer* GpuModeDisplayContext::getGpuRenderer()
{
    if (m_renderer)
        return m_renderer.get();
    auto made = std::make_unique<gpu::GpuDisplayRenderer>(*this);
    // m_renderer is set only after init and both installs, so a failure leaves it null and the
    // next request tries again.
    if (!made->init())
        return nullptr;
    gpu::installGpuFilters(*made);
    gpu::installQuadAtlas(*made);
    m_renderer = std::move(made);
    m_textures.setRenderer(m_renderer.get());
    return m_renderer.get();
}

GpuDisplayRenderer* GpuModeDisplayContext::gpuRendererIfCreated() { return m_renderer.get(); }

void GpuModeDisplayContext::releaseGpu()
{
    // The host hears of the release while the GPU objects still exist.
    host().gpuResourcesGoing();
    dropGpu();
}

void GpuModeDisplayContext::dropGpu()
{
    m_shown = {};
    {
        coreplayer::DisplayGPULockScope scope(lock(), coreplayer::DisplayGPULock::Reason::Configuring);
        makeCurrent();
        if (m_renderer) {
            // The order matters: the text runs and the renderer's resources go while the renderer
            // is alive and the context has been made current, and the texture host forgets the
            // renderer before it is deleted.
            m_painter.dropTextRuns();
            m_renderer->releaseAll();
            m_textures.setRenderer(nullptr);
            m_renderer.reset();
        }
    }
    // The base version is named outright: a plain virtual call would come back through releaseGpu
    // into this function without end.
    GLDisplayContext::releaseGpu();
}

void GpuModeDisplayContext::present()
{
    GLDisplayContext::present();
    m_presentedRead = false;
}

LockablePixelStore* GpuModeDisplayContext::presentedFrame()
{
    // One successful read serves every call until the next present. A failed read returns null and
    // is tried again at the next call.
    if (m_presentedRead)
        return m_presented;
    m_presented = m_readBack.read(*this);
    m_presentedRead = m_presented != nullptr;
    return m_presented;
}

} // namespace render
