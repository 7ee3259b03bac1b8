/*
 * Drawing and pixel access on a GPU-held surface meet in one GL texture, which attachableTexture
 * picks. Fills and moves need a GPU renderer and a frameTarget from a subclass, and run between
 * beginDraw and endDraw; reads and direct drawing go through beginRender, which borrows a target
 * from the context's pool and holds it until endRender or returnTarget. Fills, moves and CPU
 * write-back set m_gpuNewer, and readBack clears it once a bitmap has the picture. Store rows
 * count from the top and GL rows from the bottom, so y values are turned over where the two meet.
 */
#include "render/gpu/textures/GLRenderTexture.h"

#include "base/vmpi/VMPIAlloc.h"
#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GLFramebufferChain.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/textures/GlPixelRows.h"
#include "render/gpu/textures/GLTextureHost.h"

#include <algorithm>
#include <vector>

namespace render {

using eagl::gl;

namespace {

// A texture name sampled by the renderer's copies: the picture of a
// surface of 'width' x 'height' inside an allocation of another size.
class NamedTextureSource final : public TextureSource {
public:
    // The name is borrowed: releaseTexture does nothing, so the texture must outlive the drawing
    // that samples it.
    NamedTextureSource(uint32_t name, int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight)
        : m_name(name)
        , m_width(width)
        , m_height(height)
        , m_textureWidth(textureWidth)
        , m_textureHeight(textureHeight)
    {
    }
    bool bindTexture(GpuDisplayRenderer*, int unit, int, int) override
    {
        const eagl::GlFunctions& g = gl();
        g.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        g.glBindTexture(GL_TEXTURE_2D, m_name);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return m_name != 0;
    }
    void unbindTexture(GpuDisplayRenderer*, int unit) override
    {
        gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl().glBindTexture(GL_TEXTURE_2D, 0);
    }
    void releaseTexture(GpuDisplayRenderer*, bool) override { }
    int32_t width() const override { return m_width; }
    int32_t height() const override { return m_height; }
    uint32_t textureFormatFlags(GpuDisplayRenderer*) override { return kTextureHasAlpha; }
    int32_t textureWidth() const override { return m_textureWidth; }
    int32_t textureHeight() const override { return m_textureHeight; }

private:
    uint32_t m_name;
    int32_t m_width;
    int32_t m_height;
    int32_t m_textureWidth;
    int32_t m_textureHeight;
};

// A rectangle outside the surface comes back inverted, not zeroed: x 120..150 against width 100
// gives 120..100. Callers test isEmpty before they draw with the result.
PixelRect clipTo(const PixelRect& r, int32_t width, int32_t height)
{
    return {std::max(r.x0, 0), std::min(r.x1, width), std::max(r.y0, 0), std::min(r.y1, height)};
}

SRECT toSrect(const PixelRect& r) { return {r.x0, r.x1, r.y0, r.y1}; }

} // namespace

GLRenderTexture::GLRenderTexture(GLTextureHost& host, int32_t width, int32_t height, int32_t flags)
    : GLTexture(host, width, height, flags)
{
}

GLRenderTexture::~GLRenderTexture()
{
    // Virtual dispatch in a destructor stops at this class, so a subclass with its own release has
    // to run that part from its own destructor.
    release();
    VMPI_free(m_lockBuffer);
}

bool GLRenderTexture::hasContent() const { return (flags() & kTextureScreen) || textureName() || m_renderTexture; }

// The separate render texture wins when there is one; otherwise the base class's texture serves
// for both upload and rendering. Zero means there is nothing to attach.
uint32_t GLRenderTexture::attachableTexture() const { return m_renderTexture ? m_renderTexture : textureName(); }

bool GLRenderTexture::allocate()
{
    if (width() == 0 || height() == 0)
        return true;
    m_excluded = false;
    if (!GLTexture::allocate())
        return false;
    // The picture may fill just part of the allocation. With 128 texels across, the scale is 1/128
    // and pixel 100 samples at 0.78125.
    m_textureScaleX = textureWidth() ? 1.0f / float(textureWidth()) : 0;
    m_textureScaleY = textureHeight() ? 1.0f / float(textureHeight()) : 0;
    if (flags() & kTextureRenderable) {
        if (!(flags() & (kTextureGpuOnly | kTextureScreen)) && !m_renderTexture) {
            const eagl::GlFunctions& g = gl();
            g.glGenTextures(1, &m_renderTexture);
            if (!m_renderTexture) {
                release();
                return false;
            }
            g.glBindTexture(GL_TEXTURE_2D, m_renderTexture);
            g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth(), textureHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            setTextureSampling(GL_NEAREST);
            g.glBindTexture(GL_TEXTURE_2D, 0);
            // glGenTextures can succeed and the storage still fail for lack of memory, so the
            // error is checked here. release undoes the base allocation as well.
            if (host().glContext().checkGlError()) {
                release();
                return false;
            }
        }
        m_renderScaleX = m_textureScaleX;
        m_renderScaleY = m_textureScaleY;
    } else if (flags() & kTextureDrawsIntoOwn) {
        m_renderScaleX = m_textureScaleX;
        m_renderScaleY = m_textureScaleY;
    }
    return true;
}

void GLRenderTexture::returnTarget()
{
    if (!m_target)
        return;
    m_target->detachTexture();
    host().glContext().releaseTarget(std::move(m_target));
}

bool GLRenderTexture::release()
{
    // Order matters: the target lets go of the texture and returns to the pool before the texture
    // is deleted. During shutdown neither happens; the target is destroyed and the name is
    // forgotten without a GL deletion here.
    if (!host().shuttingDown() && (m_target || m_renderTexture)) {
        returnTarget();
        if (m_renderTexture && host().glContext().makeCurrent())
            gl().glDeleteTextures(1, &m_renderTexture);
    }
    m_target.reset();
    m_renderTexture = 0;
    return GLTexture::release();
}

bool GLRenderTexture::beginRender(const PixelRect* rect, int32_t modeFlag)
{
    GLDisplayContext& context = host().glContext();
    if (flags() & kTextureScreen) {
        const SRECT r = rect ? toSrect(*rect) : SRECT {};
        return context.bindScreen(true, rect ? &r : nullptr, true);
    }
    if (!(flags() & kTextureRenderable) || !attachableTexture() || !context.platformContext())
        return false;
    if (m_target && m_targetMode != modeFlag)
        returnTarget();
    if (!m_target) {
        m_target = context.acquireTarget(modeFlag, textureWidth(), textureHeight());
        if (!m_target)
            return false;
        m_targetMode = modeFlag;
    }
    // The attachment is renewed on a reused target too. It takes the size of the allocation, while
    // the viewport below covers the picture or the given part of it.
    m_target->attachTexture(attachableTexture(), textureWidth(), textureHeight(), modeFlag == 1);
    const SRECT viewport = rect ? toSrect(*rect) : SRECT {0, width(), 0, height()};
    return m_target->bind(&viewport, true);
}

void GLRenderTexture::endRender(const PixelRect* rect)
{
    if (!m_target)
        return;
    const SRECT r = rect ? toSrect(*rect) : SRECT {};
    // Resolving has to come first, because returnTarget detaches the texture that receives the
    // result.
    m_target->resolve(rect ? &r : nullptr);
    returnTarget();
}

bool GLRenderTexture::setRenderTarget(int32_t value, const PixelRect* rect)
{
    m_lastTargetValue = value;
    if (host().gpuRenderer())
        return true;
    const int32_t h = height();
    if (rect && rect->x1 > rect->x0 && rect->y1 > rect->y0) {
        // Store rows become GL rows: with height 100, rows 10..30 become 70..90.
        m_targetRect = {rect->x0, rect->x1, h - rect->y1, h - rect->y0};
        m_targetExplicit = true;
        const float sx = 2.0f / float(rect->x1 - rect->x0);
        const float sy = 2.0f / float(rect->y1 - rect->y0);
        // Maps x0..x1 to -1..1 and y0..y1 to 1..-1. For x 50..150, sx is 0.02 and the offset is
        // -2, so 50 gives -1 and 150 gives 1.
        m_projection = {sx, -sy, -sx * float(rect->x0) - 1.0f, sy * float(rect->y1) - 1.0f};
    } else {
        m_targetRect = {0, width(), 0, h};
        m_targetExplicit = false;
        const float* p = host().glContext().projection();
        m_projection = {p[0], p[1], p[2], p[3]};
    }
    return beginRender(&m_targetRect, 1);
}

bool GLRenderTexture::readPixels(uint8_t* destination, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!destination || w <= 0 || h <= 0)
        return false;
    // A surface that cannot be bound would read whatever framebuffer is
    // bound: nothing is read.
    if (!beginRender(nullptr, 1))
        return false;
    const eagl::GlFunctions& g = gl();
    m_glRows.resize(size_t(w) * 4 * size_t(h));
    g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The pixels land in m_glRows first and are turned over afterwards, so a GL error leaves the
    // destination as it was. The target stays held on return; a caller that wants it back in the
    // pool has to return it, as mapPixels does.
    g.glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_glRows.data());
    if (host().glContext().checkGlError())
        return false;
    flipRowsExchangingRedBlue(m_glRows.data(), ptrdiff_t(w) * 4, destination, stride, w, h);
    return true;
}

bool GLRenderTexture::readBack(SBitmapCore& bitmap)
{
    // A bitmap without bits has nothing to keep, so it is read whatever m_gpuNewer says; one that
    // has bits is read just when the GPU side is newer.
    if (!bitmap.hasBits()) {
        if (!bitmap.setup(kBitmap32, width(), height(), nullptr, true, true))
            return false;
    } else if (!m_gpuNewer) {
        return true;
    }
    bitmap.lockBits(false);
    uint8_t* bits = bitmap.getBits();
    const bool read = bits && readPixels(bits, bitmap.rowBytes(), 0, 0, width(), height());
    bitmap.unlockBits();
    if (read)
        m_gpuNewer = false;
    return read;
}

bool GLRenderTexture::copyFromFramebuffer(const PixelRect& rect)
{
    if (!beginRender(nullptr, 1))
        return false;
    const uint32_t scratch = host().scratchTexture(width(), height()).name;
    if (!scratch)
        return false;
    // The size is taken after the origin is clamped: x from -10 to 50 becomes origin 0 and width
    // 50, not 60.
    const int32_t x0 = std::max(rect.x0, 0);
    const int32_t y0 = std::max(rect.y0, 0);
    const int32_t w = std::min(width(), rect.x1) - x0;
    const int32_t h = std::min(height(), rect.y1) - y0;
    if (w <= 0 || h <= 0)
        return true;
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GL_TEXTURE0);
    g.glBindTexture(GL_TEXTURE_2D, scratch);
    g.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x0, y0, w, h);
    g.glBindTexture(GL_TEXTURE_2D, 0);
    return host().glContext().checkGlError() == 0;
}

bool GLRenderTexture::fill(const PixelRect* rect, uint32_t colour)
{
    gpu::GpuDisplayRenderer* renderer = host().gpuRenderer();
    gpu::RenderTargetProvider* target = frameTarget();
    if (!renderer || !target)
        return false;
    const PixelRect area = clipTo(rect ? *rect : PixelRect {0, width(), 0, height()}, width(), height());
    if (area.isEmpty())
        return true;
    const SRECT r = toSrect(area);
    if (!beginDraw(*renderer, *target, r))
        return false;
    renderer->scheduleClear(rect ? &r : nullptr, colour);
    endDraw(*renderer);
    m_gpuNewer = true;
    return true;
}

bool GLRenderTexture::beginDraw(gpu::GpuDisplayRenderer& renderer, gpu::RenderTargetProvider& provider, const SRECT& rect)
{
    // The choice is stored for endDraw rather than asked again there, when this drawing's own
    // frame would be open. A second beginDraw before endDraw would overwrite it.
    m_nestedDraw = renderer.inFrame();
    if (!m_nestedDraw)
        return renderer.beginFrame(provider, rect, true);
    // Inside another frame the surface is pushed over its current target.
    gpu::RenderTargetState* target = provider.renderTarget();
    // On false the surface was not pushed, so the callers return without endDraw, which would pop
    // someone else's clip and target.
    if (!target || !target->reset(true) || !renderer.pushTarget(*target))
        return false;
    renderer.pushClipRect(rect);
    return true;
}

void GLRenderTexture::endDraw(gpu::GpuDisplayRenderer& renderer)
{
    if (!m_nestedDraw) {
        renderer.endFrame();
        return;
    }
    // Undone in the reverse order of beginDraw: the clip, then the target.
    renderer.popClipRect();
    if (gpu::RenderTargetState* target = renderer.popTarget())
        target->end();
}

bool GLRenderTexture::drawShifted(const PixelRect& destination, int32_t shiftX, int32_t shiftY)
{
    gpu::GpuDisplayRenderer* renderer = host().gpuRenderer();
    gpu::RenderTargetProvider* target = frameTarget();
    if (!renderer || !target)
        return false;
    const int32_t w = width();
    const int32_t h = height();
    // Where the source lies inside the surface decides what is drawn.
    PixelRect to = clipTo(destination, w, h);
    // Clipping the source as well keeps out pixels from beyond the surface. With height 100 and
    // shiftY 20, destination rows 0..100 ask for -20..80, which is cut to 0..80 and moved back to
    // 20..100; rows 0..20 stay as they are.
    const PixelRect from = clipTo({to.x0 - shiftX, to.x1 - shiftX, to.y0 - shiftY, to.y1 - shiftY}, w, h);
    to = {from.x0 + shiftX, from.x1 + shiftX, from.y0 + shiftY, from.y1 + shiftY};
    if (to.isEmpty())
        return true;
    // The surface cannot sample itself while it is the target: its picture
    // goes through the scratch texture.
    if (!copyFromFramebuffer({0, w, 0, h}))
        return false;
    // Asked for with the same size as in copyFromFramebuffer: the drawing depends on getting the
    // texture that was just filled.
    const ScratchTexture scratch = host().scratchTexture(w, h);
    NamedTextureSource source(scratch.name, w, h, scratch.width, scratch.height);
    const SRECT r = toSrect(to);
    if (!beginDraw(*renderer, *target, r))
        return false;
    // The scratch copy holds the picture the way the renderer's own layers
    // do, so both rectangles are in store coordinates.
    if (renderer->buildBitmapProgram(source, toSrect(from), r, nullptr, 0))
        renderer->drawStripQuad();
    endDraw(*renderer);
    m_gpuNewer = true;
    return true;
}

bool GLRenderTexture::copyRegion(int32_t x, int32_t y, int32_t dy, int32_t dx)
{
    const PixelRect region {std::min(x, x + dx), std::max(x, x + dx), std::min(y, y + dy), std::max(y, y + dy)};
    return drawShifted(region, 0, y);
}

bool GLRenderTexture::scroll(int32_t dx, int32_t dy, int32_t w, int32_t h)
{
    const PixelRect area {0, std::min(w, width()), 0, std::min(h, height())};
    const PixelRect moved {area.x0 + dx, area.x1 + dx, area.y0 + dy, area.y1 + dy};
    // The destination is where the area and its moved copy overlap. 100 rows moved by -10 lie at
    // -10..90, so rows 0..90 are redrawn from rows 10..100.
    const PixelRect destination {std::max(area.x0, moved.x0), std::min(area.x1, moved.x1), std::max(area.y0, moved.y0),
        std::min(area.y1, moved.y1)};
    if (destination.isEmpty())
        return true;
    return drawShifted(destination, dx, dy);
}

bool GLRenderTexture::bindForDraw()
{
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GL_TEXTURE0);
    g.glBindTexture(GL_TEXTURE_2D, attachableTexture());
    return attachableTexture() != 0;
}

bool GLRenderTexture::bindTexture(GpuDisplayRenderer*, int unit, int, int filter)
{
    const uint32_t name = attachableTexture();
    if (!name)
        return false;
    const eagl::GlFunctions& g = gl();
    const GLint wanted = filter == kTextureFilterLinear ? GL_LINEAR : GL_NEAREST;
    g.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    g.glBindTexture(GL_TEXTURE_2D, name);
    // Filters belong to the texture object, so they are set on binding; the filter of an earlier
    // draw would otherwise remain.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
    return true;
}

void GLRenderTexture::texCoordScale(float& x, float& y) const
{
    const bool rendered = flags() & (kTextureDrawsIntoOwn | kTextureRenderable);
    x = rendered ? m_renderScaleX : m_textureScaleX;
    y = rendered ? m_renderScaleY : m_textureScaleY;
}

bool GLRenderTexture::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, const void*)
{
    const PixelRect rect {x0, x1, y0, y1};
    return fill(&rect, colour);
}

bool GLRenderTexture::clearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t)
{
    const PixelRect rect {x0, x1, y0, y1};
    // Colour 0 is transparent black, and fill replaces instead of blending, so alpha is cleared
    // too.
    return fill(&rect, 0);
}

bool GLRenderTexture::mapPixels()
{
    // The base path allocates no m_lockBuffer, and unmapPixels tells the two paths apart by that
    // pointer.
    if (!attachableTexture() || !(flags() & (kTextureRenderable | kTextureDrawsIntoOwn)))
        return GLTexture::mapPixels();
    const PixelRect rect = dirtyRect();
    const int32_t w = rect.x1 - rect.x0;
    const int32_t rows = rect.y1 - rect.y0;
    VMPI_free(m_lockBuffer);
    // Zeroed because a failed readPixels leaves its destination untouched, and the caller would
    // otherwise see stray bytes.
    m_lockBuffer = static_cast<uint8_t*>(VMPI_alloc(size_t(w) * 4 * size_t(rows), base::kAllocZero));
    if (!m_lockBuffer)
        return false;
    // The rectangle as it stands on the GPU, so partial writes keep the rest.
    const bool held = holdsTarget();
    readPixels(m_lockBuffer, w * 4, rect.x0, height() - rect.y1, w, rows);
    // The read may have borrowed a target for itself; one held before the lock stays with its
    // user.
    if (!held)
        returnTarget();
    mapPacked(m_lockBuffer, rect);
    return true;
}

void GLRenderTexture::unmapPixels(bool discard)
{
    if (!m_lockBuffer) {
        GLTexture::unmapPixels(discard);
        return;
    }
    // This must be the same rectangle as at the lock: the block was sized from it, and a larger
    // one would read past its end.
    const PixelRect rect = dirtyRect();
    const int32_t w = rect.x1 - rect.x0;
    const int32_t rows = rect.y1 - rect.y0;
    // With discard the upload is skipped and the GPU keeps its picture; the block is freed either
    // way.
    if (!discard && host().glContext().makeCurrent()) {
        // First GL row first: the rectangle's last image row.
        m_glRows.resize(size_t(w) * 4 * size_t(rows));
        flipRowsExchangingRedBlue(m_lockBuffer, ptrdiff_t(w) * 4, m_glRows.data(), ptrdiff_t(w) * 4, w, rows);
        const eagl::GlFunctions& g = gl();
        g.glActiveTexture(GL_TEXTURE0);
        g.glBindTexture(GL_TEXTURE_2D, attachableTexture());
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        g.glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x0, height() - rect.y1, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, m_glRows.data());
        g.glBindTexture(GL_TEXTURE_2D, 0);
        m_gpuNewer = true;
    }
    VMPI_free(m_lockBuffer);
    m_lockBuffer = nullptr;
    // mapPacked handed out the block just freed, so the store's pixel pointer is cleared with it.
    setPixels(nullptr, 0);
}

} // namespace render
