// Offscreen layers: the two pools, blend layers, drawing into textures,
// and the filter-chain driver.

#include "render/gpu/renderer/GpuDisplayRenderer.h"

#include "render/bitmaps/filters/FilterEffect.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/renderer/GpuLayer.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "render/gpu/tess/TessArrays.h"

#include <utility>
#include <vector>

namespace render::gpu {

std::unique_ptr<GpuLayer> GpuDisplayRenderer::takeLayer(bool singleSample, int32_t width, int32_t height)
{
    std::vector<std::unique_ptr<GpuLayer>>& pool = m_layerPools[singleSample ? 1 : 0];
    size_t best = pool.size();
    int64_t bestCost = GpuLayer::kNeverPicked;
    for (size_t i = 0; i < pool.size(); ++i) {
        const int64_t cost = pool[i]->cost(width, height);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
    }
    std::unique_ptr<GpuLayer> layer;
    if (best < pool.size()) {
        layer = std::move(pool[best]);
        pool[best] = std::move(pool.back());
        pool.pop_back();
    } else {
        if (!m_context.platformContext())
            return nullptr;
        layer = std::make_unique<GpuLayer>(m_context);
        layer->setSingleSample(singleSample);
    }
    layer->chain().setSampleMode(m_antialiasLevel);
    layer->chain().setScreenSampleModes(m_layerScreenModes);
    layer->chain().setSupersample(m_layerSupersample);
    return layer;
}

void GpuDisplayRenderer::returnLayer(std::unique_ptr<GpuLayer> layer)
{
    if (layer)
        tessPush(m_layerPools[layer->singleSample() ? 1 : 0], std::move(layer));
}

bool GpuDisplayRenderer::beginLayer(const SRECT* rect)
{
    RenderTargetState* target = currentTarget();
    if (!target)
        return false;
    const int32_t w = target->width();
    const int32_t h = target->height();
    // The clip in target pixels (the stack holds it flipped).
    SRECT clip = target->topClip();
    flipRect(clip, *target);
    std::unique_ptr<GpuLayer> layer = takeLayer(false, w, h);
    if (!layer)
        return false;
    layer->chain().setSize(w, h);
    layer->reset(false);
    if (!pushTarget(*layer)) {
        returnLayer(std::move(layer));
        return false;
    }
    if (rect)
        SRECT::intersect(clip, clip, *rect);
    pushClip(clip, true);
    layer->enabledBuffers |= kClearColor;
    scheduleClear(nullptr, 0);
    scheduleDepthClear(nullptr, 0);
    tessPush(m_openLayers, std::move(layer));
    return true;
}

void GpuDisplayRenderer::endLayer(int32_t blend)
{
    if (m_openLayers.empty() || currentTarget() != m_openLayers.back().get())
        return;
    std::unique_ptr<GpuLayer> layer = std::move(m_openLayers.back());
    m_openLayers.pop_back();
    popTarget();
    layer->end();
    RenderTargetState* below = currentTarget();
    // A multisampled layer's resolve binds its own framebuffers and drops
    // the scissor behind the renderer's back.
    if (below && layer->chain().stepCount() > 0) {
        m_context.markStateDirty();
        below->activate(*this);
    }
    if (below && !(layer->dirtyBuffers & kClearColor)) {
        // Both rectangles in target pixels: the layer has the size of the
        // target it was opened on.
        SRECT area = layer->topClip();
        flipRect(area, *layer);
        // The layer lies on the target pixel for pixel, so it is sampled
        // nearest: sampled linearly, the rows and columns at the clip's
        // sides took a share of the layer's pixels past the clip, which
        // hold what an earlier use of the pooled layer left there.
        if (buildBitmapProgram(*layer, area, area, nullptr, blend, 0))
            drawStripQuad();
    }
    returnLayer(std::move(layer));
}

std::unique_ptr<GpuFilterStep> GpuDisplayRenderer::createFilter(FilterEffect& filter)
{
    // Shader filters never run on the GPU.
    if (filter.filterId() == FilterId::Shader || !m_filterFactory)
        return nullptr;
    return m_filterFactory(*this, filter);
}

GpuFilterStep* GpuDisplayRenderer::filterProgram(FilterEffect& filter)
{
    // A program made for another renderer (or one that is gone) is made
    // again for this one.
    auto* step = dynamic_cast<GpuFilterStep*>(filter.gpuProgram());
    if (step && step->renderer() == this)
        return step;
    std::unique_ptr<GpuFilterStep> made = createFilter(filter);
    step = made.get();
    filter.setGpuProgram(std::move(made));
    return step;
}

void GpuDisplayRenderer::registerFilterStep(GpuFilterStep* step) { m_filterSteps.push_back(step); }

void GpuDisplayRenderer::unregisterFilterStep(GpuFilterStep* step)
{
    std::erase(m_filterSteps, step);
}

GpuFilterStep::GpuFilterStep(GpuDisplayRenderer* renderer)
    : m_renderer(renderer)
{
    if (renderer)
        renderer->registerFilterStep(this);
}

GpuFilterStep::~GpuFilterStep()
{
    if (m_renderer)
        m_renderer->unregisterFilterStep(this);
}

bool GpuDisplayRenderer::applyFilterChain(TextureSource* surface, const SRECT& source, const SRECT& destination,
    FilterEffect* filters, const FilterDrawParams* draw, float scaleX, float scaleY)
{
    m_noOpDraw = false;
    if (!filters || !surface)
        return false;
    GpuFilterStep* first = filterProgram(*filters);
    if (!first)
        return false;
    RenderTargetState* target = currentTarget();
    if (!target)
        return false;
    if (source.xmin >= source.xmax || source.ymin >= source.ymax)
        return true;
    SRECT src = source;
    if (m_flipY) {
        const int32_t used = surface->height();
        src.ymin = used - source.ymax;
        src.ymax = used - source.ymin;
    }
    if (destination.xmin >= destination.xmax || destination.ymin >= destination.ymax)
        return true;
    SRECT dst = destination;
    flipRect(dst, *target);
    FilterRect rect {float(src.xmin), float(src.ymin), float(src.xmax), float(src.ymax)};
    FilterRect bounds {float(dst.xmin), float(dst.ymin), float(dst.xmax), float(dst.ymax)};
    if (!first->applyFilter(*surface, true, !filters->nextInList(), rect, bounds, draw, scaleX, scaleY))
        return false;
    for (FilterEffect* next = filters->nextInList(); next; next = next->nextInList()) {
        GpuFilterStep* step = filterProgram(*next);
        if (!step || !m_scratchLayers[1]
            || !step->applyFilter(*m_scratchLayers[1], false, !next->nextInList(), rect, bounds, draw, scaleX, scaleY))
            return false;
    }
    swapScratchLayers();
    return true;
}

// Drawing into textures.

namespace {

// The texture attached to a single-sample layer pushed as the target for
// the life of this object; resolved and pooled again at its end.
class TextureTarget {
public:
    TextureTarget(GpuDisplayRenderer& renderer, GpuTexture& texture)
        : m_renderer(renderer)
    {
        const int32_t w = texture.allocatedWidth();
        const int32_t h = texture.allocatedHeight();
        if (!renderer.makeCurrent() || !texture.name() || w <= 0 || h <= 0)
            return;
        m_layer = renderer.takeLayer(true, w, h);
        if (!m_layer)
            return;
        m_layer->chain().setSize(w, h);
        m_layer->chain().attachTexture(texture.name(), w, h, false);
        m_layer->reset(true);
        m_pushed = renderer.pushTarget(*m_layer);
    }
    ~TextureTarget()
    {
        if (m_pushed) {
            m_renderer.popTarget();
            m_layer->end();
        }
        m_renderer.returnLayer(std::move(m_layer));
    }
    bool pushed() const { return m_pushed; }

private:
    GpuDisplayRenderer& m_renderer;
    std::unique_ptr<GpuLayer> m_layer;
    bool m_pushed = false;
};

} // namespace

bool GpuTexture::clearRegion(GpuDisplayRenderer* renderer, const SRECT& rect, uint32_t color)
{
    if (!renderer)
        return false;
    const GlPlatformContext* platform = renderer->displayContext().platformContext();
    if (m_owner && (m_owner->textureFormatFlags(renderer) & kTextureRedBlueExchanged) && platform
        && platform->caps().bgra == kExtAbsent)
        color = (color & 0xff00ff00u) | (color >> 16 & 0xffu) | (color & 0xffu) << 16;
    TextureTarget target(*renderer, *this);
    if (!target.pushed())
        return false;
    // Texture rows run from the first up in GL, as the target's flip
    // expects them to run down: mirrored once here, once by the clip.
    SRECT area = rect;
    if (renderer->flipY()) {
        area.ymin = m_allocatedHeight - rect.ymax;
        area.ymax = m_allocatedHeight - rect.ymin;
    }
    // Clears keep to their rectangle only while a scissor is in use.
    renderer->pushClip({0, m_allocatedWidth, 0, m_allocatedHeight}, true);
    renderer->scheduleClear(&area, color);
    renderer->popClipRect();
    return true;
}

bool GpuTexture::drawSurface(GpuDisplayRenderer* renderer, TextureSource& surface, const SRECT& source,
    const SRECT& destination, int32_t blend)
{
    if (!renderer)
        return false;
    TextureTarget target(*renderer, *this);
    if (!target.pushed())
        return false;
    const SRECT whole {0, m_allocatedWidth, 0, m_allocatedHeight};
    renderer->pushClip(whole, true);
    const bool drawn = renderer->buildBitmapProgram(surface, source, destination, nullptr, blend) && renderer->drawStripQuad();
    renderer->popClipRect();
    return drawn;
}

} // namespace render::gpu
