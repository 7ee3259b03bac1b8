/*
 * Drives the screen drawable from configuration to presentation. Configuring picks a list entry
 * per antialias level, applies the best usable one to the layer, and decides whether drawing goes
 * straight to the window framebuffer or through an off-screen chain; binding the screen then
 * follows that decision. A cache with dirty bits filters framebuffer and scissor calls, so code
 * that changes GL behind it must mark the state dirty. Losing the context resets the chosen
 * configuration and releases the registered resources; initialize chooses again, rebinds, clears
 * and restores them.
 */
#include "render/gpu/context/GLDisplayContext.h"

#include "base/vmpi/VMPIAlloc.h"
#include "platform/eagl/GlFunctions.h"
#include "player/display/context/DisplayGPULock.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/context/GLFramebufferChain.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/context/TelemetrySpan.h"

#include <algorithm>
#include <cmath>

namespace render {

using coreplayer::DisplayGPULock;
using coreplayer::DisplayGPULockScope;
using eagl::gl;

namespace {

// The largest element count of a pointer array on the 32-bit layout.
constexpr size_t kMaxPoolEntries = 1073741823;
// A pooled target scoring this much or more is passed over, and a new one is made instead.
constexpr int32_t kPoolScoreLimit = 268435455;

// One value above 1 is enough; counts and factors of 0 or 1 mean no smoothing of that sort.
bool sampleModeAntialiases(const SampleMode& mode)
{
    return mode.colorSamples > 1 || mode.coverageSamples > 1 || mode.supersampleFactor > 1;
}

} // namespace

GLDisplayContext::GLDisplayContext(coreplayer::View* view, GlDisplayHost& host, base::SpinLock& globalsLock,
                                   std::unique_ptr<GlPlatformContext> platform, int32_t width, int32_t height)
    : coreplayer::DisplayContext(view)
    , m_host(host)
    , m_globalsLock(globalsLock)
    , m_platform(std::move(platform))
{
    // After a failed init the context lives on without a platform: makeCurrent and initialize then
    // return false, which is why the methods below test m_platform.
    if (m_platform && !m_platform->init(m_description))
        m_platform.reset();
    m_scissorEmpty = false;
    if (m_platform)
        m_forcesOffscreen = m_platform->forcesOffscreenTarget();
    // The scales divide by the size, so a zero or negative size leaves them at 0 until a real one
    // arrives.
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
        m_projection[0] = 2.0f / float(width);
        m_projection[1] = -2.0f / float(height);
    }
}

// The pool and the render target go before the platform, because each chain was built with a
// reference to it. In a destructor the virtual releaseGpu resolves to this class's version, so a
// derived class has to free its own GL objects in its own destructor.
GLDisplayContext::~GLDisplayContext()
{
    if (m_platform && m_platform->makeCurrent()) {
        releaseGpu();
        m_pool.clear();
        m_renderTarget.reset();
    } else {
        // No current context: the names go with the GL context.
        m_pool.clear();
        m_renderTarget.reset();
    }
    m_platform.reset();
    // The loop ends when first() returns null, so it depends on remove() really unlinking the link
    // it is given.
    while (coreplayer::SurfaceLink* link = first())
        remove(link);
}

// Asking also refreshes m_description. A drawable that is gone reports no resize, since there is
// nothing to configure; another change bit forces one even when width and height are the same, and
// without bits the base class decides.
bool GLDisplayContext::screenNeedsResize(int32_t width, int32_t height)
{
    if (m_platform) {
        const uint32_t bits = m_platform->refreshDescription(m_description);
        m_platform->takeChanged();
        if (bits & kDrawableGone)
            return false;
        if (bits)
            return true;
    }
    return coreplayer::DisplayContext::screenNeedsResize(width, height);
}

bool GLDisplayContext::makeCurrent() { return m_platform && m_platform->makeCurrent(); }

// Joins the view's channel sizes, the host's stencil setting and the platform's abilities into one
// request. It needs a platform, which configure has checked before the choice begins.
ConfigWants GLDisplayContext::configWants() const
{
    ConfigWants wants;
    wants.red = m_description.redBits;
    wants.green = m_description.greenBits;
    wants.blue = m_description.blueBits;
    wants.alpha = m_description.alphaBits;
    wants.gpuMode = kind() == coreplayer::DisplayContextKind::Gpu;
    wants.depthAndStencil = m_host.depthAndStencil();
    const GlCapabilities& caps = m_platform->caps();
    wants.exactColor = caps.exactColor;
    wants.exactAlpha = caps.exactAlpha;
    wants.multisampling = caps.screenMultisampling;
    wants.sizeFactor = caps.screenCoverage;
    wants.retainedBacking = caps.retainedBacking;
    return wants;
}

// Fills the per-level table and the fallback, and sets m_colorClass only on success. The
// background flag outranks the present flag in picking the class, so with both set the class is 1.
bool GLDisplayContext::chooseConfigurations()
{
    const int32_t colorClass = m_description.backgroundFlag ? 1 : (m_description.presentFlag ? 0 : 2);
    const std::span<const DrawableConfig> list = m_platform->configurations(colorClass);
    if (list.empty()) {
        if (m_platform->memoryFailure())
            noteOutOfMemory();
        return false;
    }
    const ConfigWants wants = configWants();
    // Levels above the platform's highest get -1. With a highest level of 1, entries 0 and 1 are
    // chosen and entry 2 is -1.
    const int32_t highest = std::min(m_platform->caps().highestLevel, kLevels - 1);
    for (int32_t level = 0; level < kLevels; ++level) {
        m_configIndex[level] = level <= highest ? chooseDrawableConfig(list, level, false, wants) : -1;
        if (m_configIndex[level] >= 0)
            m_configs[level] = list[m_configIndex[level]];
    }
    // The fallback configures the layer when drawing goes through the off-screen chain. It is
    // chosen as a final pass because the chain, not the drawable, then carries the stencil.
    m_fallbackIndex = chooseDrawableConfig(list, 0, true, wants);
    if (m_fallbackIndex >= 0)
        m_fallback = list[m_fallbackIndex];
    // When the platform insists on an off-screen target, the fallback is the only entry applyLevel
    // can use, so its absence is a failure.
    if (m_forcesOffscreen && m_fallbackIndex < 0)
        return false;
    m_colorClass = colorClass;
    return true;
}

// Pooled targets come back with the settings of their last use, so each one is set here again,
// including the antialias level in force now.
void GLDisplayContext::setupTarget(GLFramebufferChain& target, int32_t modeFlag, int32_t width, int32_t height)
{
    target.setSize(width, height);
    target.setSingleSample(modeFlag == 1);
    target.setSampleMode(m_appliedLevel);
    target.setDepthStencilOption(m_host.depthAndStencil());
}

// The chain is created on first use and kept. Retention is read from the fallback because that
// entry is the one the layer receives on this path.
void GLDisplayContext::useOffscreenPath(int32_t level)
{
    m_appliedLevel = level;
    if (!m_renderTarget)
        m_renderTarget = std::make_unique<GLFramebufferChain>(*m_platform, *this);
    m_contentsRetained = (m_fallback.retainedBacking & 0xff) == 1;
    m_renderTarget->setSingleSample(isDirectMode());
    m_renderTarget->setSampleMode(level);
    m_renderTarget->setDepthStencilOption(m_host.depthAndStencil());
    m_offscreenInUse = true;
}

// Walks down from the requested level to the first that works. A level with its own entry draws
// directly; one without it goes off-screen if its sample mode antialiases; otherwise the next
// lower level is tried. If level 2 has no entry and no antialiasing mode while level 1 has an
// entry, level 1 is applied directly. Level 0 always ends the search, off-screen if need be.
bool GLDisplayContext::applyLevel()
{
    if (m_colorClass < 0)
        return true;
    int32_t number = m_fallback.number;
    bool applied = false;
    for (int32_t level = std::min(m_level, kLevels - 1); level >= 0 && !applied; --level) {
        if (!m_forcesOffscreen && m_configIndex[level] >= 0) {
            // Direct drawing has no use for the chain's GL storage, but the object stays for a
            // later switch back.
            if (m_renderTarget)
                m_renderTarget->release();
            m_appliedLevel = level;
            m_contentsRetained = (m_configs[level].retainedBacking & 0xff) == 1;
            m_offscreenInUse = false;
            number = m_configs[level].number;
            applied = true;
        } else if (level == 0 || sampleModeAntialiases(m_platform->sampleMode(level, kSampleScreen))) {
            useOffscreenPath(level);
            number = m_fallback.number;
            applied = true;
        }
    }
    return m_platform->configureLayer(m_colorClass, number);
}

// The steps build on one another: a current context, the choice of entries, the layer's
// configuration, then the storage made for it. A failure at any step returns false and leaves the
// earlier steps in place.
bool GLDisplayContext::configure(bool choose, bool releaseFirst)
{
    // The resources only: a mode's release is a loss the player hears of.
    if (releaseFirst)
        GLDisplayContext::releaseGpu();
    DisplayGPULockScope scope(lock(), DisplayGPULock::Reason::Configuring);
    if (!m_platform || !m_platform->makeCurrent())
        return false;
    if (choose && !chooseConfigurations())
        return false;
    if (!applyLevel())
        return false;
    if (!m_platform->allocateStorage()) {
        if (m_platform->memoryFailure())
            noteOutOfMemory();
        return false;
    }
    // Made current once more, as the last step after the storage has been allocated.
    return makeCurrent();
}

// Sizes below 2 give level 0, 2 gives level 1 and larger ones level 2, capped by the platform.
// With 'apply' false the level is only recorded, as initialize needs, since it configures right
// afterwards.
bool GLDisplayContext::setAntialiasLevel(int32_t antialiasSize, bool apply)
{
    int32_t level = antialiasSize < 2 ? 0 : (antialiasSize == 2 ? 1 : 2);
    if (m_platform)
        level = std::min(level, m_platform->caps().highestLevel);
    if (level == m_level)
        return true;
    m_level = level;
    return !apply || configure(false, true);
}

// Keeps the previous size and scales when the platform has no usable answer. For a width of 640
// the x scale is 0.003125, so with the offset -1 x runs from -1 to 1 across the drawable; the
// negative y scale with offset 1 puts y = 0 at the top.
void GLDisplayContext::readDrawableSize()
{
    int32_t width = 0;
    int32_t height = 0;
    if (!m_platform || !m_platform->drawableSize(width, height) || width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_projection[0] = 2.0f / float(width);
    m_projection[1] = -2.0f / float(height);
}

void GLDisplayContext::reportGpuIdentity()
{
    GlTelemetry* telemetry = m_host.telemetry();
    auto text = [](GLenum name) {
        const char* value = reinterpret_cast<const char*>(gl().glGetString(name));
        return std::string_view(value ? value : "unknown");
    };
    const std::string_view vendor = text(GL_VENDOR);
    const std::string_view renderer = text(GL_RENDERER);
    const std::string_view version = text(GL_VERSION);
    const std::string_view shading = text(GL_SHADING_LANGUAGE_VERSION);
    const std::pair<std::string_view, std::string_view> reports[] = {
        { ".platform.gpu.kind", "opengles2" },         { ".platform.gpu.vendor", vendor },
        { ".platform.gpu.renderer", renderer },        { ".platform.gpu.version", version },
        { ".platform.gpu.shadinglanguageversion", shading },
    };
    for (const auto& [label, value] : reports) {
        // Asked again before each report, so the rest are dropped if telemetry stops midway.
        if (!telemetry || !telemetry->active())
            return;
        telemetry->reportString(label, value);
    }
}

// Serves both the first start and the recovery after a loss, so it assumes nothing about existing
// GL state.
bool GLDisplayContext::initialize()
{
    if (!m_platform || !setAntialiasLevel(m_host.antialiasSize(), false))
        return false;
    if (m_platform->refreshDescription(m_description) & kDrawableGone)
        return false;
    if (!configure(true, true) || !bindScreen(true, nullptr, true))
        return false;
    // Without the dirty bits, setScissor(nullptr) could return early on a cached "off". The
    // scissor has to be off before the clear, because glClear is confined to the scissor
    // rectangle.
    markStateDirty();
    setScissor(nullptr);
    clearToBackground();
    readDrawableSize();
    reportGpuIdentity();
    // The base class is named because this class's restoreAll calls initialize and would recurse
    // without end. Resources come last, when the context and its storage are ready for them.
    return coreplayer::SurfaceLinkOwner::restoreAll();
}

bool GLDisplayContext::resizeDrawable(int32_t width, int32_t height)
{
    if (!m_platform)
        return false;
    const uint32_t bits = m_platform->refreshDescription(m_description);
    if (bits & kDrawableGone)
        return false;
    const uint32_t changes = bits & ~uint32_t(kDrawableGone);
    if (changes) {
        // A size change alone reapplies the level and allocates new storage; a format change also
        // chooses entries again; any further bit releases the resources first, and they are
        // restored below.
        const bool choose = changes & ~uint32_t(kChangeSize);
        const bool releaseFirst = changes & ~uint32_t(kChangeSize | kChangeFormat);
        if (!configure(choose, releaseFirst))
            return false;
        if (releaseFirst) {
            coreplayer::SurfaceLinkOwner::restoreAll();
            m_host.gpuResourcesRestored();
        }
    }
    // The caller's size serves for this bind; readDrawableSize then replaces it if the platform
    // reports one.
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
        bindScreen(true, nullptr, true);
        markStateDirty();
        setScissor(nullptr);
    }
    clearToBackground();
    readDrawableSize();
    return true;
}

// The context is made current first so that the resources delete their names in the right one.
// Naming the base class avoids recursion, since this class's releaseAll calls this method. Colour
// class -1 marks the configuration as not chosen.
void GLDisplayContext::releaseGpu()
{
    {
        DisplayGPULockScope scope(lock(), DisplayGPULock::Reason::Configuring);
        makeCurrent();
    }
    coreplayer::SurfaceLinkOwner::releaseAll();
    m_colorClass = -1;
    if (m_platform)
        m_platform->releaseStorage();
}

// The cache holds the caller's name, so 0 stays 0 even where the window's framebuffer has another
// GL name. A call with the cached name and a clean bit issues no GL.
void GLDisplayContext::bindFramebuffer(uint32_t name)
{
    if (name != m_boundFramebuffer)
        m_dirty |= kDirtyFramebuffer;
    if (!(m_dirty & kDirtyFramebuffer))
        return;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, name ? name : (m_platform ? m_platform->windowFramebuffer() : 0));
    m_boundFramebuffer = name;
    m_dirty &= ~kDirtyFramebuffer;
}

// For a framebuffer that changed under an unchanged name: the next bind would otherwise be skipped
// as a repeat.
void GLDisplayContext::invalidateFramebuffer(uint32_t name)
{
    if (name == m_boundFramebuffer)
        m_dirty |= kDirtyFramebuffer;
}

// The viewport is sent on every call. A changed scale leaves its own bit set for setScissor, whose
// GL rectangle is multiplied by that scale and must be sent again.
void GLDisplayContext::setViewport(const SRECT& rect, float scale)
{
    if (scale != m_viewportScale)
        m_dirty |= kDirtyViewportScale;
    if (!(rect == m_viewport))
        m_dirty |= kDirtyViewport;
    m_viewportScale = scale;
    m_viewport = rect;
    gl().glViewport(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin);
    m_dirty &= ~kDirtyViewport;
}

void GLDisplayContext::setViewportSize(int32_t width, int32_t height, float scale) { setViewport({ 0, width, 0, height }, scale); }

void GLDisplayContext::setLogicalSize(int32_t width, int32_t height, bool on)
{
    m_logicalWidth = width;
    m_logicalHeight = height;
    m_logicalScaling = on;
}

void GLDisplayContext::setScissor(const SRECT* rect)
{
    if ((rect != nullptr) != m_scissorOn || (rect && !(*rect == m_scissorRect)))
        m_dirty |= kDirtyScissor;
    if (!(m_dirty & (kDirtyViewportScale | kDirtyScissor)))
        return;
    const eagl::GlFunctions& g = gl();
    if (rect) {
        SRECT r = *rect;
        // An empty rectangle is marked by a special xmin, which must not be scaled. Drawing code
        // can ask scissorEmpty().
        m_scissorEmpty = r.xmin == SRECT::kEmptyCoordinate;
        if (!m_scissorEmpty && m_logicalScaling && m_logicalWidth > 0 && m_logicalHeight > 0) {
            // Two scales apply in turn. With a drawable 960 wide, a logical width of 640 and a
            // viewport scale of 2, an xmin of 11 becomes 16.5, rounds to 17 and reaches GL as 34.
            const float sx = float(m_width) / float(m_logicalWidth);
            const float sy = float(m_height) / float(m_logicalHeight);
            r.xmin = int32_t(std::lround(r.xmin * sx));
            r.xmax = int32_t(std::lround(r.xmax * sx));
            r.ymin = int32_t(std::lround(r.ymin * sy));
            r.ymax = int32_t(std::lround(r.ymax * sy));
        }
        m_scissorRect = r;
        m_scissorOn = true;
        const float s = m_viewportScale;
        g.glEnable(GL_SCISSOR_TEST);
        g.glScissor(int32_t(float(r.xmin) * s), int32_t(float(r.ymin) * s), int32_t(float(r.xmax - r.xmin) * s),
                    int32_t(float(r.ymax - r.ymin) * s));
    } else {
        m_scissorOn = m_scissorEmpty = false;
        g.glDisable(GL_SCISSOR_TEST);
    }
    m_dirty &= ~(kDirtyViewportScale | kDirtyScissor);
}

// With 'recreate' the chain takes the platform's current drawable size, or the stored one if the
// query leaves the values alone; without it the existing chain is just bound. Direct drawing has
// nothing to recreate.
bool GLDisplayContext::bindScreen(bool recreate, const SRECT* rect, bool setViewport)
{
    if (m_offscreenInUse && m_renderTarget) {
        if (recreate) {
            int32_t width = m_width;
            int32_t height = m_height;
            if (m_platform)
                m_platform->drawableSize(width, height);
            if (width <= 0 || height <= 0)
                return false;
            m_renderTarget->setWindowSize(width, height);
            if (m_platform->needsDrawableAttach() && !m_platform->attachDrawable(*m_renderTarget))
                return false;
        }
        return m_renderTarget->bind(rect, setViewport);
    }
    bindFramebuffer(0);
    // The class name is required: the bool parameter setViewport hides the method.
    if (setViewport)
        GLDisplayContext::setViewport(rect ? *rect : SRECT { 0, m_width, 0, m_height }, 1);
    return true;
}

// Colours are multiplied by alpha, so a transparent stage clears to all zeros. The colour's top
// byte is ignored: 0x336699 clears to 0.2, 0.4, 0.6 with alpha 1.
void GLDisplayContext::clearToBackground()
{
    uint32_t color = m_platform ? m_platform->caps().defaultClearColor : 0xffffffff;
    const bool transparent = m_host.renderMode() == GlDisplayHost::kRenderModeTransparent;
    if (m_host.hasDisplayList() && !transparent)
        color = m_host.stageColor();
    const float a = transparent ? 0.0f : 1.0f;
    const float r = float((color >> 16) & 0xff) / 255.0f * a;
    const float g = float((color >> 8) & 0xff) / 255.0f * a;
    const float b = float(color & 0xff) / 255.0f * a;
    clear(r, g, b, a, false, 0, false, 0);
}

// glClear obeys the write masks, so each buffer's mask is opened before it is cleared. The masks
// and the depth test stay as set here; later drawing has to set what it needs.
void GLDisplayContext::clear(float r, float g, float b, float a, bool depthOn, float depth, bool stencilOn, int32_t stencil)
{
    const eagl::GlFunctions& f = gl();
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glClearColor(r, g, b, a);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depthOn) {
        f.glEnable(GL_DEPTH_TEST);
        f.glDepthFunc(GL_ALWAYS);
        f.glDepthMask(GL_TRUE);
        f.glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencilOn) {
        f.glStencilMask(255);
        f.glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    f.glClear(mask);
}

// Returns GL to a known state after another user of the lock may have changed it. The cache is
// marked dirty at the end because these calls bypass it.
void GLDisplayContext::resetGlState()
{
    const eagl::GlFunctions& g = gl();
    const bool direct = isDirectMode();
    const int32_t units = direct ? 3 : 16;
    for (int32_t unit = 0; unit < units; ++unit) {
        g.glActiveTexture(GL_TEXTURE0 + unit);
        g.glBindTexture(GL_TEXTURE_2D, 0);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, direct ? GL_NEAREST : GL_LINEAR);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, direct ? GL_NEAREST : GL_NEAREST_MIPMAP_LINEAR);
    }
    g.glUseProgram(0);
    g.glDisable(GL_BLEND);
    g.glCullFace(GL_BACK);
    g.glDisable(GL_CULL_FACE);
    g.glDepthFunc(GL_LESS);
    g.glDepthMask(GL_FALSE);
    g.glDisable(GL_DEPTH_TEST);
    g.glStencilMask(0xffffffff);
    g.glDisable(GL_STENCIL_TEST);
    g.glDisable(GL_SCISSOR_TEST);
    g.glActiveTexture(GL_TEXTURE0);
    g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLint attributes = 0;
    g.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint i = 0; i < attributes && i < 64; ++i)
        g.glDisableVertexAttribArray(GLuint(i));
    m_scissorOn = false;
    markStateDirty();
}

int32_t GLDisplayContext::checkGlError()
{
    int32_t last = 0;
    // GL may hold several error flags, so it is read until empty; the limit keeps a context that
    // never stops reporting errors from hanging the player. The first errors are lost to the
    // caller, who gets the last.
    for (int guard = 0; guard < 64; ++guard) {
        const GLenum error = gl().glGetError();
        if (error == GL_NO_ERROR)
            break;
        last = int32_t(error);
        if (error == GL_OUT_OF_MEMORY)
            noteOutOfMemory();
    }
    return last;
}

void GLDisplayContext::noteOutOfMemory()
{
    if (!m_host.outOfMemoryHandled())
        m_host.handleOutOfMemory();
}

void GLDisplayContext::present()
{
    if (!m_description.presentFlag)
        return;
    TelemetrySpan screenSpan(m_host.telemetry(), ".rend.screen", 1);
    if (m_stage3DDrawsItself)
        return;
    DisplayGPULock& gpuLock = lock();
    gpuLock.enter(DisplayGPULock::Reason::Presenting, 0, this);
    // If the lock's previous user was this context presenting, its GL state is still as it left it
    // and the costly reset is skipped.
    const bool lastWasThis = gpuLock.previousReason() == DisplayGPULock::Reason::Presenting && gpuLock.previousUser() == this;
    if (makeCurrent() && bindScreen(false, nullptr, true) && (!m_offscreenInUse || m_renderTarget->resolve(nullptr))) {
        if (!lastWasThis)
            resetGlState();
        composeScreen();
        drawScreen();
        checkGlError();
        TelemetrySpan swapSpan(m_host.telemetry(), ".rend.gl.swap", 0);
        m_platform->present();
        // The platform's present binds behind the cache.
        markStateDirty();
    }
    // Reached whether or not the frame was drawn; a return added after enter would have to leave
    // the lock too.
    gpuLock.leave();
}

// Hands ownership to the caller, who gives the target back through releaseTarget. An empty or
// unmatched pool makes a new one, which needs a platform.
std::unique_ptr<GLFramebufferChain> GLDisplayContext::acquireTarget(int32_t modeFlag, int32_t width, int32_t height)
{
    int32_t best = -1;
    int64_t bestScore = kPoolScoreLimit;
    for (size_t i = 0; i < m_pool.size(); ++i) {
        GLFramebufferChain& target = *m_pool[i];
        if (target.modeFlag() != modeFlag)
            continue;
        int64_t score = 0;
        if (modeFlag == 0) {
            const int64_t tw = target.logicalWidth();
            const int64_t th = target.logicalHeight();
            // An exact fit scores 0, spare area counts once and missing area twice. For a 100 x
            // 100 request, a 120 x 100 target scores 2000 and an 80 x 100 one 4000, so the larger
            // wins.
            score = std::max<int64_t>(tw, width) * std::max<int64_t>(th, height) * 3 - int64_t(width) * height - tw * th * 2;
        }
        if (score < bestScore) {
            bestScore = score;
            best = int32_t(i);
            if (modeFlag == 1)
                break;
        }
    }
    std::unique_ptr<GLFramebufferChain> target;
    if (best >= 0) {
        target = std::move(m_pool[best]);
        // The last entry fills the gap, so removal shifts nothing; the pool's order carries no
        // meaning.
        m_pool[best] = std::move(m_pool.back());
        m_pool.pop_back();
    } else {
        target = std::make_unique<GLFramebufferChain>(*m_platform, *this);
    }
    target->setModeFlag(modeFlag);
    setupTarget(*target, modeFlag, width, height);
    return target;
}

void GLDisplayContext::releaseTarget(std::unique_ptr<GLFramebufferChain> target)
{
    if (!target)
        return;
    // Capacity grows to 16 and then doubles, checked against the limit before the vector has to
    // grow by itself.
    if (m_pool.size() == m_pool.capacity()) {
        const size_t wanted = std::max<size_t>(16, m_pool.capacity() * 2);
        if (wanted > kMaxPoolEntries)
            VMPI_signalObjectTooLarge();
        m_pool.reserve(wanted);
    }
    m_pool.push_back(std::move(target));
}

LockablePixelStore* GLDisplayContext::createSurface(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    if (!(flags & kSurfaceCpuAllowed))
        return nullptr;
    auto store = std::make_unique<CpuPixelStore>(m_globalsLock, width, height, format);
    // The caller owns the returned store. A store whose pixels could not be allocated is destroyed
    // here and null returned.
    return store->hasPixels() ? store.release() : nullptr;
}

// The prefix is written before the context is tried, so 'out' is replaced even when the result is
// false. A null GL string adds nothing, but the comma stays.
bool GLDisplayContext::describe(std::string& out)
{
    out = "OpenGLES2,";
    DisplayGPULockScope scope(lock(), DisplayGPULock::Reason::Describing);
    if (!makeCurrent())
        return false;
    const char* renderer = reinterpret_cast<const char*>(gl().glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(gl().glGetString(GL_VERSION));
    out += renderer ? renderer : "";
    out += ",";
    out += version ? version : "";
    return true;
}

} // namespace render
