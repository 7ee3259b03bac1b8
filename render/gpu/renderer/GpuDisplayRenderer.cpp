// Construction, the texture format table, frames and the target stack.

#include "render/gpu/renderer/GpuDisplayRenderer.h"

#include "platform/eagl/GlFunctions.h"
#include "player/display/context/DisplayGPULock.h"
#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/renderer/GpuBitmapTexture.h"
#include "render/gpu/renderer/GpuBuffer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/raster/paths/GpuPathSink.h"
#include "render/gpu/renderer/GpuLayer.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "render/gpu/tess/TessArrays.h"
#include "render/raster/primitives/Matrix.h"

#include <algorithm>
#include <atomic>

namespace render::gpu {

using eagl::gl;

// Works without a platform context too: the ramps then get vendor 0, no scratch layers are made
// and the capability flags keep their defaults from the class. The texture formats and the maximum
// size are not set here but in init.
GpuDisplayRenderer::GpuDisplayRenderer(GLDisplayContext& context)
    : m_context(context)
    , m_ramps(context.platformContext() ? context.platformContext()->caps().vendorId : 0)
{
    // The fill of clip levels and stencil-fill phases; opaque, so that it
    // is drawn without blending.
    m_maskFill = std::make_unique<SolidColorFill>(0xff000000u);
    // The filter passes' ping-pong targets.
    if (m_context.platformContext())
        for (std::unique_ptr<GpuLayer>& scratch : m_scratchLayers)
            scratch = std::make_unique<GpuLayer>(m_context);
    // A renderer's programs are its own: keys carry a word no other
    // renderer of the process uses.
    static std::atomic<uint32_t> s_owners {0};
    // The increment comes first, so the first renderer gets 1 and not the 0 that the member starts
    // with. The atomic keeps the words distinct when renderers are made on different threads.
    m_programOwner = ++s_owners;
    if (const GlPlatformContext* platform = m_context.platformContext()) {
        const GlCapabilities& caps = platform->caps();
        m_unpackRowLength = caps.unpackSubimage != kExtAbsent;
        m_fetch = caps.framebufferFetch != kExtAbsent ? FramebufferFetch::Nv : FramebufferFetch::None;
        m_projectiveLookup = caps.texture2DProj;
        m_coverageBuffer = caps.coverageSample != kExtAbsent;
    }
}

GpuDisplayRenderer::~GpuDisplayRenderer()
{
    // Must be set before anything is released: releaseAll then detaches live buffers instead of
    // expecting them to be made again, passes holders a null renderer, and unregisterBitmap blanks
    // entries instead of erasing them.
    m_destroying = true;
    // The owners of cached shapes are told before the buffers go.
    m_resourceCache.clear();
    // Runs while the filter steps are still registered, because it releases their GL objects
    // through that list; only afterwards are they detached.
    releaseAll();
    // Programs kept by effects that outlive the renderer.
    for (GpuFilterStep* step : m_filterSteps)
        step->detach();
    m_filterSteps.clear();
}

// Gives null for a null pointer and for a renderer of another class, so callers have to check the
// result.
GpuDisplayRenderer* GpuDisplayRenderer::from(render::GpuDisplayRenderer* renderer)
{
    return dynamic_cast<GpuDisplayRenderer*>(renderer);
}

bool GpuDisplayRenderer::init()
{
    const GlPlatformContext* platform = m_context.platformContext();
    if (!platform)
        return false;
    const GlCapabilities& caps = platform->caps();
    m_formats = builtInTextureFormats();
    adaptTextureFormats(m_formats, caps.prefer16BitTextures, caps.bgra != kExtAbsent);
    m_maxTextureSize = caps.maxSize;
    return true;
}

// Inside a frame the context is taken to be current already and the call is skipped.
bool GpuDisplayRenderer::makeCurrent() { return m_inFrame || m_context.makeCurrent(); }

int32_t GpuDisplayRenderer::vendorId() const
{
    const GlPlatformContext* platform = m_context.platformContext();
    return platform ? platform->caps().vendorId : 0;
}

bool GpuDisplayRenderer::prefersStencilClip() const
{
    const GlPlatformContext* platform = m_context.platformContext();
    return platform && platform->caps().stencilClipping;
}

bool GpuDisplayRenderer::beginFrame(RenderTargetProvider& provider, const SRECT& rect, bool singleSample)
{
    return startFrame(provider, {&rect, 1}, singleSample, 0, false);
}

bool GpuDisplayRenderer::beginFrameRects(RenderTargetProvider& provider, std::span<const SRECT> rects, uint32_t background)
{
    return startFrame(provider, rects, false, background, true);
}

// Mirrors the rectangle vertically within the target. With a height of 100, rows 10 to 30 become
// 70 to 90. The new ymin waits in a local because the new ymax still needs the old one.
void GpuDisplayRenderer::flipRect(SRECT& rect, const RenderTargetState& target) const
{
    if (!m_flipY || rect.isEmpty())
        return;
    const int32_t height = target.height();
    const int32_t ymin = height - rect.ymax;
    rect.ymax = height - rect.ymin;
    rect.ymin = ymin;
}

// Common path of both frame starts. The lock is entered only once a usable rectangle is found;
// from then on each failure has to leave it again, and on success it stays held until endFrame.
bool GpuDisplayRenderer::startFrame(RenderTargetProvider& provider, std::span<const SRECT> rects, bool singleSample,
    uint32_t background, bool paint)
{
    makeCurrent();
    m_frameMask = false;
    // Also keeps the fixed array below from overflowing; nothing has been locked or pushed yet, so
    // there is nothing to undo.
    if (rects.size() > kMaxFrameRects)
        return false;
    SRECT valid[kMaxFrameRects];
    int32_t count = 0;
    SRECT frameUnion;
    for (const SRECT& rect : rects) {
        // Rectangles without area are dropped here, for example one whose xmin and xmax are both
        // 10, so they count neither towards the union nor towards the choice of painting path.
        if (rect.isEmpty() || rect.xmin >= rect.xmax || rect.ymin >= rect.ymax)
            continue;
        valid[count++] = rect;
        SRECT::unionRect(frameUnion, frameUnion, rect);
    }
    if (count == 0 || frameUnion.isEmpty())
        return false;

    m_context.lock().enter(coreplayer::DisplayGPULock::Reason::GpuFrame, 0, nullptr);
    RenderTargetState* target = provider.renderTarget();
    if (!target) {
        leaveLock();
        return false;
    }
    const GlPlatformContext* platform = m_context.platformContext();
    const GlCapabilities* caps = platform ? &platform->caps() : nullptr;
    // Only an outermost frame marks the state dirty; a frame started while another target is on
    // the stack does not.
    if (caps && caps->resetStateAtFrameStart && m_targets.empty())
        m_context.markStateDirty();
    if (!target->reset(singleSample) || !pushTarget(*target)) {
        leaveLock();
        return false;
    }
    // The stored copies are flipped for the target, while the valid array keeps the caller's
    // coordinates for the painting below.
    m_frameRectCount = count;
    for (int32_t i = 0; i < count; ++i) {
        m_frameRects[i] = valid[i];
        flipRect(m_frameRects[i], *target);
    }
    // Has to follow pushTarget, which sets the enabled buffers to 0.
    target->enabledBuffers |= kClearColor;

    // The clear is issued at once and no clip is pushed on this path. The colour is split from
    // 0xAARRGGBB: 0x80ff0000 gives red 1.0, green and blue 0 and alpha 128/255, about 0.5.
    if (paint && target->isWholeScreen() && caps && caps->directScreenClear) {
        m_context.clear(float((background >> 16) & 0xff) / 255.0f, float((background >> 8) & 0xff) / 255.0f,
            float(background & 0xff) / 255.0f, float(background >> 24) / 255.0f, !singleSample, 1.0f,
            !singleSample, 255);
    } else {
        // A union equal to the target's bounds needs no clip. With several rectangles the union
        // can also cover area between them, which the mask level further down excludes.
        if (!(frameUnion == target->bounds))
            pushClip(frameUnion, true);
        if (!singleSample) {
            scheduleDepthClear(nullptr, 1);
            if (caps && caps->stencilClearAtFrameStart)
                scheduleStencilClear(nullptr, kAllStencilBits);
        }
        // One rectangle needs no mask, since the union is that rectangle itself.
        if (paint && count == 1) {
            scheduleClear(nullptr, background);
        } else if (paint) {
            // Several rectangles are painted and written into one clip
            // level that limits the rest of the frame to them.
            m_inFrame = true;
            // Set before the level is opened, so that endFrame pops it again, also when
            // prepareFill fails below.
            m_frameMask = true;
            coreplayer::TransformState state = coreplayer::TransformState::identity(false);
            // The sample count starts at 0, which would scale everything to nothing, hence at
            // least 1. With 4 samples the scale is 4 in fixed point.
            const int32_t scale = std::max(m_antialiasSamples, 1) * MATRIX::kOne;
            MATRIX::setScaleFixed(scale, scale, state.matrix);
            // Has to be on before the level is opened, because a level is otherwise written
            // without colour and the background would not show.
            m_maskColorWrites = true;
            m_maskFill->setColor(background);
            beginClipMask(frameUnion);
            if (!prepareFill(state, nullptr, 0, *m_maskFill, nullptr, 0, nullptr)) {
                // The open level is closed first; endFrame then pops it together with the target
                // and leaves the lock, so the caller must not end this frame again.
                endClipMask();
                endFrame();
                return false;
            }
            for (int32_t i = 0; i < count; ++i)
                drawQuad(float(valid[i].xmin), float(valid[i].ymin), float(valid[i].xmax), float(valid[i].ymax));
            endClipMask();
        }
    }
    m_inFrame = true;
    return true;
}

void GpuDisplayRenderer::leaveLock() { m_context.lock().leave(); }

bool GpuDisplayRenderer::endFrame()
{
    if (m_targets.empty())
        return false;
    // Comes before popTarget, while the frame's target is still the current one.
    if (m_frameMask)
        popStencilClip();
    m_frameMask = false;
    if (RenderTargetState* target = popTarget())
        target->end();
    leaveLock();
    m_inFrame = false;
    return false;
}

void GpuDisplayRenderer::tellTargetSize(const RenderTargetState& target)
{
    m_context.setLogicalSize(target.width(), target.height(), target.isWholeScreen());
}

// The stack keeps a plain pointer, so the target has to live until it is popped. Clears requested
// from an earlier use are forgotten. When activation fails the target is taken off the stack
// again.
bool GpuDisplayRenderer::pushTarget(RenderTargetState& target)
{
    target.dirtyBuffers = kClearAll;
    target.enabledBuffers = 0;
    target.requestedClears = 0;
    tellTargetSize(target);
    tessPush(m_targets, &target);
    if (!target.activate(*this)) {
        m_targets.pop_back();
        return false;
    }
    resetGLState();
    return true;
}

RenderTargetState* GpuDisplayRenderer::popTarget()
{
    if (m_targets.empty())
        return nullptr;
    RenderTargetState* target = m_targets.back();
    // Only a pending colour clear still matters, as it is part of the picture; depth and stencil
    // clears serve later draws, and none follow. The flush must come before the pop, while this
    // target is current.
    target->requestedClears &= kClearColor;
    flushClears();
    m_targets.pop_back();
    if (RenderTargetState* below = currentTarget()) {
        below->activate(*this);
        tellTargetSize(*below);
    }
    return target;
}

// Brings GL and the cached state back into agreement after a target change. Forgetting the program
// makes the next selection issue its use again. Buffers are unbound because GL reads attribute and
// index pointers as offsets while one is bound.
void GpuDisplayRenderer::resetGLState()
{
    resetAttributeCache();
    m_currentProgram = nullptr;
    const eagl::GlFunctions& g = gl();
    g.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.glDisable(GL_BLEND);
    m_blendingEnabled = false;
    m_blendStateId = -1;
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

int32_t GpuDisplayRenderer::setAntialiasSamples(int32_t samples)
{
    m_context.setAntialiasLevel(samples, true);
    setLayerSamples(samples);
    return setSampleScale(samples);
}

void GpuDisplayRenderer::setLayerSamples(int32_t samples, bool screenModes)
{
    m_layerScreenModes = screenModes;
    // Below 2 samples gives level 0, 2 gives level 1 and more gives level 2, capped by the
    // platform: 4 samples on a platform whose highest level is 1 end at 1.
    int32_t level = samples < 2 ? 0 : (samples == 2 ? 1 : 2);
    if (const GlPlatformContext* platform = m_context.platformContext())
        level = std::min(level, platform->caps().highestLevel);
    m_antialiasLevel = level;
}

int32_t GpuDisplayRenderer::setSampleScale(int32_t samples)
{
    m_antialiasSamples = samples;
    int32_t shift = 0;
    // The shift is the base-two logarithm rounded down: 2 and 3 give 1, 4 to 7 give 2, 8 gives 3.
    // For 8 the loop halves to 4 and 2, counting two, and the last step adds one.
    if (samples >= 2) {
        for (int32_t n = samples; n > 3; n /= 2)
            ++shift;
        ++shift;
    }
    m_antialiasShift = shift;
    return shift;
}

render::GpuQuadAtlas* GpuDisplayRenderer::quadAtlas()
{
    // Without a factory the result stays null; a factory installed later is used on the next call.
    if (!m_atlas && m_atlasFactory)
        m_atlas = m_atlasFactory(*this);
    return m_atlas.get();
}

void GpuDisplayRenderer::releaseAll()
{
    makeCurrent();
    // The quad atlas is one of the links: its pages' textures go, and the
    // images are placed and uploaded again.
    coreplayer::SurfaceLinkOwner::releaseAll();
    m_programs.clear();
    // The pointer refers to a program of the cache just emptied and would dangle.
    m_currentProgram = nullptr;
    m_ramps.clear();
    if (!m_freeBufferNames.empty()) {
        gl().glDeleteBuffers(GLsizei(m_freeBufferNames.size()), m_freeBufferNames.data());
        m_freeBufferNames.clear();
    }
    // Live buffers belong to their shapes; a renderer going away leaves
    // them without names (the GL objects die with the context).
    if (m_destroying) {
        for (GpuBuffer* buffer : m_buffers)
            buffer->detach();
        m_buffers.clear();
    } else {
        // Shapes keep their buffers, which report themselves invalid and
        // are made again on the next draw.
        for (GpuBuffer* buffer : m_buffers) {
            const GLuint name = buffer->name();
            if (name)
                gl().glDeleteBuffers(1, &name);
            // The name is dropped and not returned: a deleted name in the free pool could be
            // handed to another buffer.
            buffer->dropName();
        }
    }
    // Holders release last first; a release unregisters its bitmap, so the
    // list is walked over a copy.
    std::vector<SBitmapCore*> holders = m_bitmaps;
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        if (*it)
            (*it)->releaseTexture(m_destroying ? nullptr : this, false);
    if (m_destroying)
        m_bitmaps.clear();
    for (GpuFilterStep* step : m_filterSteps)
        step->releaseGl();
    // Scratch layers stay as objects and lose only their GL chain, since the constructor makes
    // them; pooled layers are destroyed, and takeLayer makes new ones.
    for (std::unique_ptr<GpuLayer>& scratch : m_scratchLayers)
        if (scratch)
            scratch->chain().release();
    for (std::vector<std::unique_ptr<GpuLayer>>& pool : m_layerPools)
        pool.clear();
}

// Textures.

std::unique_ptr<GpuTexture> GpuDisplayRenderer::createGpuTexture(TextureSource* owner)
{
    return std::make_unique<GpuTexture>(owner);
}

BitmapTexture* GpuDisplayRenderer::createTexture(SBitmapCore* bitmap) { return new GpuBitmapTexture(bitmap); }

void GpuDisplayRenderer::clampToMaxTextureSize(int32_t& width, int32_t& height) const
{
    // The limit is 0 until init has read it, and sizes then pass unchanged. Each side is limited
    // by itself, so proportions may change: 4096 by 1000 under a limit of 2048 becomes 2048 by
    // 1000.
    if (m_maxTextureSize <= 0)
        return;
    width = std::min(width, m_maxTextureSize);
    height = std::min(height, m_maxTextureSize);
}

bool GpuDisplayRenderer::formatNeedsConversion(int32_t index) const
{
    // The range test comes first, so a negative index or the "none" format answers false without
    // reading the table.
    return index >= 0 && index < kTextureFormatNone && m_formats[index].needsConversion;
}

bool GpuDisplayRenderer::texturesAsAttachments() const
{
    const GlPlatformContext* platform = m_context.platformContext();
    return platform && platform->caps().texturesAsAttachments;
}

int32_t GpuDisplayRenderer::glLifecycle() const { return m_context.host().glLifecycle(); }

int32_t GpuDisplayRenderer::checkGlError() { return m_context.checkGlError(); }

void GpuDisplayRenderer::registerBitmap(SBitmapCore* bitmap)
{
    // Registering twice keeps one entry, so a single unregister is enough to remove the bitmap.
    if (bitmap && !isBitmapRegistered(bitmap))
        tessPush(m_bitmaps, bitmap);
}

void GpuDisplayRenderer::unregisterBitmap(SBitmapCore* bitmap)
{
    auto it = std::find(m_bitmaps.begin(), m_bitmaps.end(), bitmap);
    if (it == m_bitmaps.end())
        return;
    // During destruction the entry is blanked so the list keeps its length; releaseAll empties the
    // list once the holders have been released.
    if (m_destroying)
        *it = nullptr;
    else
        m_bitmaps.erase(it);
}

bool GpuDisplayRenderer::isBitmapRegistered(SBitmapCore* bitmap) const
{
    return bitmap && std::find(m_bitmaps.begin(), m_bitmaps.end(), bitmap) != m_bitmaps.end();
}

uint32_t GpuDisplayRenderer::formatCapabilities(int32_t bitsPerPixel, int32_t)
{
    const int32_t format = GpuBitmapTexture::formatOfBits(bitsPerPixel);
    return formatNeedsConversion(format) ? kTextureRedBlueExchanged : 0;
}

} // namespace render::gpu
