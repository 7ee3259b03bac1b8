#include "render/gpu/display/Stage3DPlane.h"

#include "platform/eagl/GlFunctions.h"
#include "player/display/context/DisplayGPULock.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/context/GLFramebufferChain.h"
#include "render/gpu/context/GlExtensions.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/context/TelemetrySpan.h"
#include "render/gpu/display/DirectModeDisplayContext.h"
#include "render/gpu/display/GLVideoTextureSource.h"

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/3d/gl/GlInfo.h"

#include <algorithm>
#include <mutex>

namespace render {

using coreplayer::DisplayGPULock;
using eagl::gl;

Stage3DPlane::Stage3DPlane(DirectModeDisplayContext& context, int32_t secondary)
    : coreplayer::SurfaceLink(&context)
    , m_display(context)
    , m_secondary(secondary)
{
}

Stage3DPlane::~Stage3DPlane()
{
    if (owner())
        m_display.setStage3DDrawsItself(false);
    // A display context that let go of its GL objects took the renderbuffer with them.
    if (m_screenDepthStencil && !unusable()) {
        DisplayGPULock& lock = m_display.lock();
        lock.enter(DisplayGPULock::Reason::Presenting, 0, nullptr);
        if (m_display.makeCurrent())
            gl().glDeleteRenderbuffers(1, &m_screenDepthStencil);
        lock.leave();
    }
}

uint32_t Stage3DPlane::textureTarget() const { return GL_TEXTURE_2D; }

bool Stage3DPlane::needsPowerOfTwo() const
{
    const GlPlatformContext* platform = owner() ? m_display.platformContext() : nullptr;
    return platform && platform->caps().powerOfTwoTextures;
}

bool Stage3DPlane::hasExtension(const char* name) const
{
    if (unusable() || !name || !m_display.platformContext())
        return false;
    const auto* extensions = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    return extensions && extensionListed(extensions, name);
}

bool Stage3DPlane::attachContext(RenderContext3D* context)
{
    if (unusable())
        return false;
    DisplayGPULock& lock = m_display.lock();
    lock.enter(DisplayGPULock::Reason::Presenting, 0, nullptr);
    if (m_display.makeCurrent()) {
        m_display.resetGlState();
        m_display.composeScreen();
    }
    lock.leave();
    m_context = context;
    return true;
}

void Stage3DPlane::detach()
{
    if (owner())
        m_display.setStage3DDrawsItself(false);
    m_context = nullptr;
}

bool Stage3DPlane::configureBackBuffer(int32_t value, bool depthAndStencil)
{
    m_backBufferValue = value;
    const bool acceptable = !m_requiredDepthAndStencil || *m_requiredDepthAndStencil == depthAndStencil;
    if (owner())
        m_display.setStage3DDrawsItself(acceptable);
    return acceptable;
}

void Stage3DPlane::updateDrawsItself()
{
    const SRECT& d = destination();
    if (owner())
        m_display.setStage3DDrawsItself(d.xmax > d.xmin && d.ymax > d.ymin);
}

void Stage3DPlane::setSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    updateGeometry(true);
}

bool Stage3DPlane::bindScreen()
{
    if (unusable())
        return false;
    m_display.invalidateFramebuffer(m_display.boundFramebuffer());
    m_display.markStateDirty();
    return m_display.bindScreen(false, nullptr, false);
}

int32_t Stage3DPlane::viewportX() const { return destination().xmin; }

int32_t Stage3DPlane::viewportY() const { return (owner() ? m_display.drawableHeight() : 0) - destination().ymax; }

bool Stage3DPlane::prepareDraw(bool allDirty, bool& stateTouched)
{
    if (unusable() || !m_context)
        return false;
    if (allDirty)
        m_display.markStateDirty();
    // Off screen the bands are cleared when the back buffer is drawn in.
    if (!m_needsBorderClear || !m_drawsOnScreen)
        return true;
    // The bands go to the screen, whatever the last GL work left bound.
    if (!bindScreen())
        return false;
    m_needsBorderClear = false;
    clearBorderBands();
    stateTouched = true;
    return true;
}

namespace {
// The lock's user while 3D work holds it.
const void* threeDimensionalUser(const GLOwnershipRecord& record) { return &record; }
}

bool Stage3DPlane::lock()
{
    if (unusable())
        return false;
    DisplayGPULock& lock = m_display.lock();
    lock.enter(DisplayGPULock::Reason::Presenting, 0, threeDimensionalUser(m_record));
    // The 2-D side held it since: whatever the 3D context cached is gone.
    if (lock.previousUser() != threeDimensionalUser(m_record)) {
        std::lock_guard guard(m_record.section);
        m_record.kind = 0;
        m_record.owner = &m_display;
    }
    return true;
}

void Stage3DPlane::unlock() { m_display.lock().leave(); }

bool Stage3DPlane::makeCurrent(bool)
{
    if (unusable() || !m_display.makeCurrent())
        return false;
    // The 3D context changes GL state whether its own scope is dirty or not.
    m_display.markStateDirty();
    return true;
}

bool Stage3DPlane::configureFramebuffer(int32_t width, int32_t height, int32_t, bool depthAndStencil)
{
    if (unusable())
        return false;
    setSize(width, height);
    if (depthAndStencil && !giveScreenDepthAndStencil())
        return false;
    return configureBackBuffer(m_backBufferValue, depthAndStencil);
}

// The screen framebuffer has depth and stencil buffers only when the
// descriptor asks for them; a back buffer on screen that wants them gets a
// packed renderbuffer of the drawable's size attached to the screen.
bool Stage3DPlane::giveScreenDepthAndStencil()
{
    const eagl::GlFunctions& g = gl();
    if (!bindScreen())
        return false;
    GLint depthBits = 0, stencilBits = 0;
    g.glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    g.glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    const int32_t w = m_display.drawableWidth(), h = m_display.drawableHeight();
    const bool ours = m_screenDepthStencil && m_screenDepthStencilWidth == w && m_screenDepthStencilHeight == h;
    if (depthBits > 0 && stencilBits > 0 && (!m_screenDepthStencil || ours))
        return true;
    // Errors of earlier calls are not the attachment's (a bounded drain).
    for (int i = 0; i < 16 && g.glGetError() != GL_NO_ERROR; ++i) {
    }
    if (!m_screenDepthStencil)
        g.glGenRenderbuffers(1, &m_screenDepthStencil);
    if (!m_screenDepthStencil)
        return false;
    g.glBindRenderbuffer(GL_RENDERBUFFER, m_screenDepthStencil);
    g.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    g.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_screenDepthStencil);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_screenDepthStencil);
    m_screenDepthStencilWidth = w;
    m_screenDepthStencilHeight = h;
    return g.glGetError() == GL_NO_ERROR;
}

int32_t Stage3DPlane::glMajorVersion() const { return m_reportedMajor > 0 ? m_reportedMajor : currentGlMajorVersion(); }

bool Stage3DPlane::contextLost() const { return unusable() || !m_display.platformContext(); }

bool Stage3DPlane::presentBackBuffer(GLRenderTarget3D& backBuffer)
{
    if (unusable() || !m_context)
        return false;
    if (backBuffer.width() != m_width || backBuffer.height() != m_height)
        setSize(backBuffer.width(), backBuffer.height());
    const SRECT& d = destination();
    // A plane nobody placed shows at the stage's origin.
    if (d.xmax <= d.xmin || d.ymax <= d.ymin)
        setDestination({ 0, m_width, 0, m_height });
    if (!backBuffer.onScreen()) {
        // No screen framebuffer was configured for it: the plane draws itself from now.
        updateDrawsItself();
        if (!drawBackBuffer(backBuffer))
            return false;
    }
    return present();
}

std::unique_ptr<GLVideoSource3D> Stage3DPlane::createVideoSource()
{
    if (unusable())
        return nullptr;
    return std::make_unique<GLVideoTextureSource>(m_display);
}

void Stage3DPlane::placeBackBuffer(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    setDestination({ left, right, top, bottom });
    markGeometryDirty();
    m_needsBorderClear = true;
}

bool Stage3DPlane::drawBackBuffer(GLRenderTarget3D& backBuffer)
{
    const eagl::GlFunctions& gl = eagl::gl();
    if (!gl.glBlitFramebuffer || !backBuffer.framebuffer())
        return false;
    DisplayGPULock& lock = m_display.lock();
    lock.enter(DisplayGPULock::Reason::Presenting, 0, nullptr);
    bool drawn = m_display.makeCurrent() && bindScreen();
    if (drawn) {
        m_needsBorderClear = false;
        clearBorderBands();
        // Rows of the back buffer start at the top of the picture: the
        // first goes to the destination's top edge in GL's rows.
        const SRECT& d = destination();
        const int32_t h = m_display.drawableHeight();
        GLint screen = 0;
        gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer.framebuffer());
        gl.glBlitFramebuffer(0, 0, backBuffer.width(), backBuffer.height(), d.xmin, h - d.ymin, d.xmin + backBuffer.width(),
                             h - d.ymin - backBuffer.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(screen));
        // The next frame draws into the other colour buffer; the screen is
        // bound again by the display context's next use.
        backBuffer.swapColourBuffers();
        m_display.invalidateFramebuffer(m_display.boundFramebuffer());
        m_display.markStateDirty();
    }
    lock.leave();
    return drawn;
}

// The 3D image is opaque on the stage whatever alpha its blending left in
// the back buffer: the destination's alpha becomes 1 before the 2-D frame
// is laid over it.
void Stage3DPlane::makeDestinationOpaque()
{
    const eagl::GlFunctions& gl = eagl::gl();
    const SRECT& d = destination();
    const int32_t h = m_display.drawableHeight();
    const SRECT area = { d.xmin, d.xmax, h - d.ymax, h - d.ymin };
    if (area.xmax <= area.xmin || area.ymax <= area.ymin)
        return;
    m_display.setScissor(&area);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_display.setScissor(nullptr);
    m_display.markStateDirty();
}

// The bands of the screen outside the destination, in GL's bottom-left
// coordinates: above and below it across the whole width, then left and
// right of it between its top and bottom.
void Stage3DPlane::clearBorderBands()
{
    const SRECT& d = destination();
    const int32_t w = m_display.drawableWidth();
    const int32_t h = m_display.drawableHeight();
    const int32_t x0 = std::clamp(d.xmin, 0, w);
    const int32_t x1 = std::clamp(d.xmax, x0, w);
    const int32_t y0 = std::clamp(d.ymin, 0, h);
    const int32_t y1 = std::clamp(d.ymax, y0, h);
    const SRECT bands[4] = { { 0, w, h - y0, h }, { 0, w, 0, h - y1 }, { 0, x0, h - y1, h - y0 }, { x1, w, h - y1, h - y0 } };
    for (const SRECT& band : bands) {
        if (band.xmax <= band.xmin || band.ymax <= band.ymin)
            continue;
        m_display.setScissor(&band);
        m_display.clearToBackground();
    }
    m_display.setScissor(nullptr);
}

bool Stage3DPlane::present()
{
    if (unusable() || !m_context)
        return false;
    m_source = { 0, m_width, 0, m_height };
    m_hasContent = true;
    DisplayGPULock& lock = m_display.lock();
    lock.enter(DisplayGPULock::Reason::Presenting, 0, nullptr);
    // An off-screen screen target holds the 3D image: it is resolved into
    // the drawable, which the 2-D frame is drawn over.
    if (m_display.makeCurrent() && m_display.bindScreen(false, nullptr, true)
        && (!m_display.offscreenTargetInUse() || m_display.renderTarget()->resolve(nullptr))) {
        m_display.resetGlState();
        m_display.markStateDirty();
        m_display.bindFramebuffer(0);
        makeDestinationOpaque();
        m_display.setStage3DDrawn(true);
        m_display.drawScreen();
        TelemetrySpan swapSpan(m_display.host().telemetry(), ".rend.gl.swap", 0);
        m_display.platformContext()->present();
        m_display.markStateDirty();
    }
    m_needsBorderClear = true;
    lock.leave();
    return true;
}

bool Stage3DPlane::readBack(BackBufferReader& reader, LockablePixelStore& store)
{
    if (unusable() || !m_context)
        return false;
    if (store.format() != kStoreArgbOpaque && store.format() != kStoreArgb)
        return false;
    if (!store.lock(nullptr, 1))
        return false;
    uint8_t* pixels = store.getPixels();
    const int32_t rowBytes = store.getRowBytes();
    const int32_t height = store.height();
    const bool read = reader.readPixels(pixels, store.width(), height, rowBytes, store.format() == kStoreArgbOpaque);
    // GL gives the bottom row first; the store's first row is the top. An
    // off-screen back buffer is stored upside down already.
    if (read && m_drawsOnScreen)
        RenderContext3D::flipRowsVertically(reinterpret_cast<uint32_t*>(pixels), store.width(), height, rowBytes);
    store.unlock(true);
    return read;
}

} // namespace render
