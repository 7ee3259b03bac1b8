/*
 * Allocates and binds the framebuffer the 3D context draws into, attaches textures to it and takes
 * them off again, and copies its pixels out. The configure calls and ensureAtLeast decide whether
 * the present storage will do; if not, createStorage releases it and builds anew. Every bind goes
 * through the shared GLRenderStateCache, so each step that changes GL behind that cache must also
 * correct it, or a later bind or draw is wrongly skipped. The first bind after new storage clears
 * a packed depth and stencil buffer. An off-screen back buffer alternates between two colour
 * textures on one framebuffer.
 */
#include "render/3d/gl/GLRenderTarget3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLRenderStateCache.h"
#include "render/3d/gl/GLRenderTargetHost.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/core/TextureCores3D.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

// Doubles from 1 until the value is reached: 600 gives 1024, 512 stays 512, and zero or less gives
// 1. The cap at 2^30 keeps the shift from overflowing, so a larger value gets 2^30, which is less
// than was asked.
int32_t nextPowerOfTwo(int32_t value)
{
    int32_t power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

// Adding 31 and dropping the low five bits rounds up: 600 becomes 631, then 608, while 608 stays
// 608.
int32_t roundUpTo32(int32_t value) { return (value + 31) & ~31; }

} // namespace

GLRenderTarget3D::GLRenderTarget3D(GLRenderTargetHost& host, GLRenderStateCache& cache,
                                   const GpuCapabilities& capabilities, bool isBackBuffer)
    : m_host(host)
    , m_cache(cache)
    , m_capabilities(capabilities)
    , m_isBackBuffer(isBackBuffer)
{
    m_drawBuffers[0] = GL_COLOR_ATTACHMENT0;
}

// The release calls into the host and the cache, which are held by reference, so both must outlive
// the target.
GLRenderTarget3D::~GLRenderTarget3D() { release(); }

void GLRenderTarget3D::allocationSize(int32_t width, int32_t height, int32_t& allocatedWidth, int32_t& allocatedHeight) const
{
    allocatedWidth = width;
    allocatedHeight = height;
    if (m_host.needsPowerOfTwo()) {
        allocatedWidth = nextPowerOfTwo(allocatedWidth);
        allocatedHeight = nextPowerOfTwo(allocatedHeight);
    }
    // Rounding after the power-of-two step keeps a power of two: 16 becomes 32, and anything from
    // 32 up is already a multiple of 32. Without that step, 1000 x 600 is stored as 1024 x 608.
    if (!m_host.drawsOnScreen() && m_isBackBuffer) {
        allocatedWidth = roundUpTo32(allocatedWidth);
        allocatedHeight = roundUpTo32(allocatedHeight);
    }
}

// Compares the sizes that would be allocated, not the visible ones, so a small resize can keep its
// storage.
bool GLRenderTarget3D::matches(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format) const
{
    int32_t allocatedWidth = 0, allocatedHeight = 0;
    allocationSize(width, height, allocatedWidth, allocatedHeight);
    // Sizes are all zero after a release, so without this test a request for an empty size could
    // match a target that has no storage.
    const bool hasStorage = m_framebuffer != 0 || m_onScreen;
    return hasStorage && allocatedWidth == m_allocatedWidth && allocatedHeight == m_allocatedHeight
        && antiAlias == m_antiAlias && depthAndStencil == m_depthAndStencil && format == m_format;
}

bool GLRenderTarget3D::configure(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format)
{
    // Only the visible size changes here and no GL call is made. An off-screen back buffer going
    // from 1000 x 600 to 1010 x 605 still needs 1024 x 608, so its textures stay.
    if (matches(width, height, antiAlias, depthAndStencil, format)) {
        m_width = width;
        m_height = height;
        return true;
    }
    int32_t allocatedWidth = 0, allocatedHeight = 0;
    allocationSize(width, height, allocatedWidth, allocatedHeight);
    if (!createStorage(allocatedWidth, allocatedHeight, antiAlias, depthAndStencil, format))
        return false;
    // createStorage has set the visible size to the allocated one, so the requested size has to be
    // stored after it.
    m_width = width;
    m_height = height;
    return true;
}

bool GLRenderTarget3D::matches(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format,
                               bool renderTargetFlag) const
{
    return renderTargetFlag == m_renderTargetFlag && matches(width, height, antiAlias, depthAndStencil, format);
}

bool GLRenderTarget3D::configure(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format,
                                 bool renderTargetFlag)
{
    // Releasing zeroes the allocated size and drops the framebuffer, so the configure below can't
    // match and has to build new storage.
    if (renderTargetFlag != m_renderTargetFlag)
        release();
    if (!configure(width, height, antiAlias, depthAndStencil, format))
        return false;
    // Set last, because the release inside createStorage resets the flag to false.
    m_renderTargetFlag = renderTargetFlag;
    return true;
}

// Grows but doesn't shrink: 256 x 256 storage serves a 128 x 128 request as it is, while 512 x 128
// is recreated at exactly that size, without the rounding configure applies.
bool GLRenderTarget3D::ensureAtLeast(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format)
{
    const bool recreate = m_onScreen != m_host.drawsOnScreen() || m_allocatedWidth < width || m_allocatedHeight < height
        || (depthAndStencil && !m_depthAndStencil) || antiAlias != m_antiAlias || format != m_format
        || (!m_framebuffer && !m_onScreen);
    if (recreate && !createStorage(width, height, antiAlias, depthAndStencil, format))
        return false;
    m_width = width;
    m_height = height;
    // Kept storage may have depth and stencil that this request didn't ask for. They are still
    // attached, so the flag must stay set.
    m_depthAndStencil = depthAndStencil || m_depthAndStencil;
    return true;
}

// Makes a texture with undefined contents and leaves no texture bound on the active unit; the
// caller owns the returned name.
uint32_t GLRenderTarget3D::makeColourTexture(int32_t width, int32_t height, int32_t internalFormat, int32_t format,
                                             int32_t type) const
{
    const eagl::GlFunctions& gl = eagl::gl();
    const GLenum target = m_host.textureTarget();
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(target, texture);
    gl.glTexImage2D(target, 0, internalFormat, width, height, 0, GLenum(format), GLenum(type), nullptr);
    // The texture has only level 0. GL's default minifying filter expects mipmaps and would treat
    // it as incomplete when the plane samples it.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glBindTexture(target, 0);
    return texture;
}

// Tries one packed buffer first, then separate ones. The target's framebuffer must be bound with
// its colour texture attached, since the completeness check at the end judges the whole
// framebuffer.
void GLRenderTarget3D::attachDepthAndStencil(int32_t width, int32_t height)
{
    const eagl::GlFunctions& gl = eagl::gl();
    gl.glGenRenderbuffers(1, &m_packedDepthStencil);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_packedDepthStencil);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    if (gl.glGetError() == GL_NO_ERROR) {
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_packedDepthStencil);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_packedDepthStencil);
        return;
    }
    // The packed name must go back to zero, as bind takes a nonzero one to mean that there is a
    // packed buffer to clear.
    gl.glDeleteRenderbuffers(1, &m_packedDepthStencil);
    m_packedDepthStencil = 0;

    gl.glGenRenderbuffers(1, &m_depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    bool depth24 = false;
    if (m_host.hasExtension("GL_OES_depth24")) {
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        depth24 = gl.glGetError() == GL_NO_ERROR;
    }
    // Reached both without the extension and when the 24-bit allocation failed; the same
    // renderbuffer then gets 16-bit storage.
    if (!depth24)
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);

    gl.glGenRenderbuffers(1, &m_stencil);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_stencil);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencil);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Some drivers take depth and stencil only together: depth alone then.
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.glDeleteRenderbuffers(1, &m_stencil);
        m_stencil = 0;
    }
}

bool GLRenderTarget3D::createStorage(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil, int32_t format)
{
    // Old storage goes first, even if the new one then fails. The sizes are zero from here until
    // the end, so a failed attempt doesn't match a later request for a real size.
    release();
    m_cache.invalidateViewportAndScissor();
    const eagl::GlFunctions& gl = eagl::gl();
    if (m_isBackBuffer && m_host.drawsOnScreen()) {
        m_onScreen = true;
        // The plane's own framebuffer is accepted with format 1 only, and the target creates no GL
        // objects of its own for it.
        if (format != 1 || !m_host.configureFramebuffer(width, height, antiAlias, depthAndStencil) || !m_host.bindFramebuffer())
            return false;
    } else {
        // A row without an internal format is one this GPU can't provide, so it is refused before
        // any GL object is made.
        if (format < 0 || format >= kGlFormatRows || !m_capabilities.formatTable[size_t(format)].internalFormat)
            return false;
        gl.glGenFramebuffers(1, &m_framebuffer);
        if (!m_framebuffer)
            return false;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        const GlFormatRow& row = m_capabilities.formatTable[size_t(format)];
        m_colour[0] = makeColourTexture(width, height, row.internalFormat, row.format, row.type);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_host.textureTarget(), m_colour[0], 0);
        if (depthAndStencil)
            attachDepthAndStencil(width, height);
        if (m_isBackBuffer) {
            // The second buffer starts black and opaque, as the plane may show it first.
            m_colour[1] = makeColourTexture(width, height, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_host.textureTarget(), m_colour[1], 0);
            // Whatever a draw left enabled: the scissor test was
            // invalidated above, the colour mask is noted below.
            gl.glDisable(GL_SCISSOR_TEST);
            gl.glClearColor(0, 0, 0, 1);
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            m_cache.noteColourMaskAllOn();
            // Back to the first texture, in line with m_attached, which the release set to 0.
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_host.textureTarget(), m_colour[0], 0);
        }
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    // Making the textures changed the binding behind the cache. Zero means unknown for the
    // framebuffer, so the next bind is really sent.
    m_cache.setTextureUnit(0, 0);
    m_cache.setCurrentFramebuffer(0);
    m_cleared = false;
    m_allocatedWidth = m_width = width;
    m_allocatedHeight = m_height = height;
    m_antiAlias = antiAlias;
    m_depthAndStencil = depthAndStencil;
    m_format = format;
    return true;
}

// Binds only if the cache names another framebuffer. The plane's framebuffer has no name known
// here, so a reserved key stands for it.
bool GLRenderTarget3D::bindFramebufferCached()
{
    const uint32_t key = m_onScreen ? kHostFramebuffer : m_framebuffer;
    if (m_cache.currentFramebuffer() == key)
        return true;
    m_cache.setCurrentFramebuffer(key);
    // The viewport and scissor sent last were for another target, with its own size and origin, so
    // they must be sent again.
    m_cache.invalidateViewportAndScissor();
    if (m_onScreen)
        return m_host.bindFramebuffer();
    eagl::gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

bool GLRenderTarget3D::bind()
{
    if (!m_onScreen && !m_framebuffer)
        return false;
    if (!bindFramebufferCached())
        return false;
    // The draw-buffer list belongs to the bound framebuffer, so it is sent after the bind, and
    // only when it changed. With output 2 attached it reads attachment 0, none, attachment 2,
    // none.
    if (!m_onScreen && m_capabilities.profile >= 4 && m_drawBuffersChanged && eagl::gl().glDrawBuffers) {
        const GLenum buffers[4] = { m_drawBuffers[0], m_drawBuffers[1], m_drawBuffers[2], m_drawBuffers[3] };
        eagl::gl().glDrawBuffers(4, buffers);
        m_drawBuffersChanged = false;
    }
    if (!m_cleared && m_packedDepthStencil) {
        const eagl::GlFunctions& gl = eagl::gl();
        // A draw's scissor must not limit the first clear.
        gl.glDisable(GL_SCISSOR_TEST);
        m_cache.invalidateViewportAndScissor();
        gl.glClearStencil(0);
        // A clear obeys the write masks: if a draw had left depth writes off, the depth buffer
        // would keep its undefined contents. The cache is told of the new masks afterwards.
        gl.glStencilMask(255);
        gl.glClearDepthf(0.0f);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(0, 0, 0, 1);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        m_cache.noteWritesEnabled();
        m_cleared = true;
    }
    return true;
}

void GLRenderTarget3D::release()
{
    // An on-screen target owns none of these objects, so it is reset without troubling the host.
    const bool any = m_framebuffer || m_colour[0] || m_colour[1] || m_packedDepthStencil || m_depth || m_stencil;
    if (any) {
        m_host.prepareDelete();
        const eagl::GlFunctions& gl = eagl::gl();
        for (uint32_t& texture : m_colour)
            if (texture)
                gl.glDeleteTextures(1, &texture);
        for (uint32_t* renderbuffer : {&m_packedDepthStencil, &m_depth, &m_stencil})
            if (*renderbuffer)
                gl.glDeleteRenderbuffers(1, renderbuffer);
        if (m_framebuffer) {
            // GL may hand the deleted name out again. If the cache kept it, a new framebuffer with
            // the same number would pass for bound and its bind would be skipped.
            if (m_cache.currentFramebuffer() == m_framebuffer)
                m_cache.setCurrentFramebuffer(0);
            gl.glDeleteFramebuffers(1, &m_framebuffer);
        }
    }
    m_framebuffer = m_colour[0] = m_colour[1] = m_packedDepthStencil = m_depth = m_stencil = 0;
    m_attached = 0;
    // Attached textures are simply forgotten here, without the copy that detachTexture makes.
    for (Attachment& attachment : m_attachments)
        attachment = {};
    m_drawBuffers[0] = GL_COLOR_ATTACHMENT0;
    m_drawBuffers[1] = m_drawBuffers[2] = m_drawBuffers[3] = 0;
    // A new framebuffer starts with GL's default list, so ours must be sent again.
    m_drawBuffersChanged = true;
    m_width = m_height = m_allocatedWidth = m_allocatedHeight = m_antiAlias = m_format = 0;
    m_depthAndStencil = m_onScreen = m_cleared = m_renderTargetFlag = false;
}

// A null texture gets kind 0 and is refused. An output has to be detached before it takes another
// texture, and an on-screen target, having no framebuffer of its own, takes none.
bool GLRenderTarget3D::attachTexture(int32_t output, TextureCore3D* texture, int32_t surfaceSelector)
{
    const int32_t kind = texture ? texture->kind() : 0;
    if (kind != ResourceKind::kTexture && kind != ResourceKind::kCubeTexture && kind != ResourceKind::kRectangleTexture
        && kind != ResourceKind::kVideoTexture)
        return false;
    GLTextureTarget* side = glTextureTargetOf(texture);
    if (!side || m_attachments[output].texture || !m_framebuffer)
        return false;
    // The six cube faces are consecutive GL values starting at positive X, so selector 3 names
    // negative Y. The other kinds attach as plain 2D.
    const uint32_t target = side->target == GL_TEXTURE_CUBE_MAP ? uint32_t(GL_TEXTURE_CUBE_MAP_POSITIVE_X + surfaceSelector)
                                                                 : uint32_t(GL_TEXTURE_2D);
    m_attachments[output] = { texture, surfaceSelector, target };
    if (!createAttachmentCopy(texture))
        return false;
    const eagl::GlFunctions& gl = eagl::gl();
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(side->target, side->main);
    if (!bindFramebufferCached())
        return false;
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + output), target, side->main, 0);
    gl.glBindTexture(side->target, 0);
    side->invalidateToken();
    m_cache.setTextureUnit(0, 0);
    m_cache.invalidateViewportAndScissor();
    return true;
}

void GLRenderTarget3D::attachColor(TextureCore3D* texture, int32_t surfaceSelector, int32_t)
{
    if (!attachTexture(0, texture, surfaceSelector))
        return;
    // A clear made just before the attachment is this target's first one.
    if (!m_cleared && texture->cleared())
        m_cleared = true;
    // The mark counts for one attachment only; left set, it would suppress the first clear of
    // another target later.
    texture->resetCleared();
}

void GLRenderTarget3D::attachColorAt(int32_t output, TextureCore3D* texture, int32_t surfaceSelector)
{
    // Output 0 belongs to attachColor, which also handles the cleared mark.
    if (output < 1 || output > 3)
        return;
    if (!attachTexture(output, texture, surfaceSelector))
        return;
    // Entry and attachment number must agree, as GL ES accepts only attachment n or none at
    // position n of the list.
    m_drawBuffers[output] = GLenum(GL_COLOR_ATTACHMENT0 + output);
    m_drawBuffersChanged = true;
}

void GLRenderTarget3D::detachTexture(int32_t output, bool emptyCubeCopy)
{
    Attachment attachment = m_attachments[output];
    if (!attachment.texture)
        return;
    m_attachments[output] = {};
    // Runs while the texture is still attached and this framebuffer is bound, so it must stay
    // ahead of the detaching call below.
    if (!bindFramebufferCached() || !copyFramebufferToAttachmentCopy(attachment.texture, attachment.face))
        return;
    const eagl::GlFunctions& gl = eagl::gl();
    if (emptyCubeCopy && attachment.target != GL_TEXTURE_2D && m_capabilities.quirks.cubeDetachCopy) {
        if (const GLTextureTarget* side = glTextureTargetOf(attachment.texture)) {
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glBindTexture(GL_TEXTURE_CUBE_MAP, side->main);
            // A copy of zero width and height moves no pixels; it is issued only for cube faces on
            // GPUs with the matching quirk flag.
            gl.glCopyTexSubImage2D(attachment.target, 0, 0, 0, 0, 0, 0, 0);
            gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            m_cache.setTextureUnit(0, 0);
        }
    }
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + output), attachment.target, 0, 0);
    m_cache.invalidateViewportAndScissor();
}

void GLRenderTarget3D::detachColor() { detachTexture(0, true); }

void GLRenderTarget3D::detachColorAt(int32_t output)
{
    if (output < 1 || output > 3 || !m_attachments[output].texture)
        return;
    detachTexture(output, false);
    m_drawBuffers[output] = 0;
    m_drawBuffersChanged = true;
}

void GLRenderTarget3D::releaseBindingAfterPresent()
{
    if (m_cache.currentFramebuffer() == 0)
        return;
    // Zero makes the next bind go to GL again, whichever framebuffer the plane uses in between.
    m_cache.setCurrentFramebuffer(0);
    if (m_host.drawsOnScreen())
        m_host.bindFramebuffer();
    else
        eagl::gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLRenderTarget3D::swapColourBuffers()
{
    // Only an off-screen back buffer has a second colour texture; for other targets there is
    // nothing to swap.
    if (!m_framebuffer || !m_colour[1])
        return;
    // Flips between 0 and 1. After drawing into texture 0 the index becomes 1, and
    // frontColourTexture then returns texture 0, the picture just finished.
    m_attached = 1 - m_attached;
    // Bound whatever the cache says: the plane calls this with its own
    // framebuffer bound.
    m_cache.setCurrentFramebuffer(m_framebuffer);
    m_cache.invalidateViewportAndScissor();
    eagl::gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    eagl::gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_host.textureTarget(), m_colour[m_attached], 0);
}

void GLRenderTarget3D::copyContentsToTexture(uint32_t texture)
{
    if (!texture || !bindFramebufferCached())
        return;
    const eagl::GlFunctions& g = eagl::gl();
    const uint32_t target = m_host.textureTarget();
    g.glActiveTexture(GL_TEXTURE0);
    g.glBindTexture(target, texture);
    // Redefines level 0 at the visible size, so the padding of a larger allocation isn't copied.
    g.glCopyTexImage2D(target, 0, GL_RGB, m_onScreen ? m_host.viewportX() : 0, m_onScreen ? m_host.viewportY() : 0, m_width,
                       m_height, 0);
    g.glBindTexture(target, 0);
    m_cache.setTextureUnit(0, 0);
}

void GLRenderTarget3D::readPixels(uint8_t* destination, int32_t width, int32_t height, int32_t rowBytes, bool opaque)
{
    // Widened to 64 bits because width * 4 overflows 32 bits for widths from 2^29 up, which could
    // let a short row pass.
    if (!destination || width <= 0 || height <= 0 || int64_t(width) * 4 > rowBytes)
        return;
    const int32_t columns = std::min(width, m_width);
    const int32_t rows = std::min(height, m_height);
    if (columns <= 0 || rows <= 0)
        return;
    if (!bindFramebufferCached())
        return;
    // Only the plane's own framebuffer holds the 3D area at the plane's origin.
    const int32_t x = m_onScreen ? m_host.viewportX() : 0;
    const int32_t y = m_onScreen ? m_host.viewportY() : 0;
    const eagl::GlFunctions& gl = eagl::gl();
    // A packed block, since the caller's rows may be longer. Its rows are whole 4-byte pixels, so
    // a pack alignment of 4 adds no padding.
    std::vector<uint8_t> block(size_t(columns) * size_t(rows) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(x, y, columns, rows, GL_BGRA_EXT, GL_UNSIGNED_BYTE, block.data());
    // BGRA reading is optional in GL ES, so an error leads to a second read as RGBA, with red and
    // blue exchanged in the loop below.
    const bool swapRedBlue = gl.glGetError() != GL_NO_ERROR;
    if (swapRedBlue)
        gl.glReadPixels(x, y, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* from = block.data() + size_t(row) * size_t(columns) * 4;
        // The two sides step differently: with 100 columns and 512 bytes a row, row 2 is read at
        // byte 800 and written at 1024, and the last 112 bytes of each destination row stay
        // untouched.
        uint8_t* to = destination + size_t(row) * size_t(rowBytes);
        for (int32_t column = 0; column < columns; ++column, from += 4, to += 4) {
            to[0] = swapRedBlue ? from[2] : from[0];
            to[1] = from[1];
            to[2] = swapRedBlue ? from[0] : from[2];
            to[3] = opaque ? 0xFF : from[3];
        }
    }
}

} // namespace render
