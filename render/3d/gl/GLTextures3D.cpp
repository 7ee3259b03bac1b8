/*
 * Creates, fills and binds the 2D and rectangle textures that draws sample. uploadLevel calls
 * allocate on demand, prepares the pixels, sends them in a resource scope and then resets the
 * cached state its binds made stale. bindSamplerTextures runs per draw: it remakes outdated
 * mipmaps, binds each sampled name and sends changed filter and wrap parameters. Both sides meet
 * in GLTextureTarget, whose names and last token say what is sampled and which parameters GL has,
 * and in the context's cache of unit bindings. Texture work is done on unit 0, so that cache entry
 * is cleared each time.
 */
#include "render/3d/gl/GLTextures3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/core/TextureDataConversion.h"
#include "render/3d/core/TextureFormatInfo.h"
#include "render/3d/gl/GLCubeTexture3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLTextureLevels.h"
#include "render/3d/gl/GLStage3DHost.h"
#include "render/3d/gl/GLVideoTexture3D.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace render {

// The register type passes the 'lastUsable' test in bindSamplerTextures, so it is the field value
// that must make the filter, mip filter and wrap comparisons fail and the parameters go out again.
void GLTextureTarget::invalidateToken()
{
    lastToken = SamplerToken();
    lastToken.registerType = SamplerToken::kSamplerRegister;
    lastToken.field = 0xFFFFF0;   // every bit but the read mode
}

// Counts 4 x 4 texel blocks of 8 or 16 bytes. A 16 x 8 DXT5 level is 4 * 2 * 16 = 128 bytes. Small
// levels are rounded up to one block each way, or two for the formats flagged 'pvrtc': a 4 x 4
// level of those is 2 * 2 * 8 = 32 bytes.
uint32_t compressedImageSize(int32_t format, int32_t width, int32_t height)
{
    const bool pvrtc = format == 0x8C00 || format == 0x8C02;
    const int32_t least = pvrtc ? 2 : 1;
    const uint32_t across = uint32_t(std::max(width / 4, least)), down = uint32_t(std::max(height / 4, least));
    const bool sixteen = format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT || format == 0x9278 || format == 0x9279;
    return across * down * (sixteen ? 16u : 8u);
}

namespace {

using namespace gltexture;

// Acts on whatever texture is bound to GL_TEXTURE_2D on the active unit, so the caller binds
// first. Null pixels reserve storage only on the uncompressed path; allocate passes zero bytes for
// compressed levels.
void specifyLevel(const GLTextureTarget& gl, bool compressed, int32_t level, int32_t width, int32_t height,
                  const void* pixels)
{
    if (compressed)
        eagl::gl().glCompressedTexImage2D(GL_TEXTURE_2D, level, GLenum(gl.internalFormat), width, height, 0,
                                          GLsizei(compressedImageSize(gl.internalFormat, width, height)), pixels);
    else
        eagl::gl().glTexImage2D(GL_TEXTURE_2D, level, gl.internalFormat, width, height, 0, GLenum(gl.format),
                                GLenum(gl.type), pixels);
}

// Makes the mipmaps of a 2D texture drawn into since they were last made,
// when 'token' samples below its base level.
void regenerateMipmaps(GLRenderContext3D& context, RenderResource3D* texture, const SamplerToken& token)
{
    if (!texture || texture->kind() != ResourceKind::kTexture)
        return;
    auto* texture2D = static_cast<GLTexture3D*>(texture);
    // If the sampler reads only the base level the flag stays set, and a later draw that does read
    // the smaller levels makes them then.
    if (!texture2D->renderedSinceMipmaps() || !texture2D->isValid() || RenderContext3D::needsBaseLevelOnly(token))
        return;
    const eagl::GlFunctions& gl = eagl::gl();
    const GLTextureTarget& target = texture2D->gl();
    gl.glActiveTexture(GL_TEXTURE0);
    // The copy, when there is one, is the name that gets sampled, so its levels are the ones to
    // make.
    gl.glBindTexture(GL_TEXTURE_2D, target.copy ? target.copy : target.main);
    gl.glGenerateMipmap(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 0 is left empty by this. Clearing its cache entry makes the binding pass bind sampler 0
    // again instead of trusting a stale name.
    context.stateCache().setTextureUnit(0, 0);
    texture2D->clearRenderedSinceMipmaps();
}

} // namespace

// The kind decides which concrete class the cast may assume, so a new kind of GL texture needs its
// own branch here.
GLTextureTarget* glTextureTargetOf(RenderResource3D* texture)
{
    if (!texture)
        return nullptr;
    if (texture->kind() == ResourceKind::kTexture)
        return &static_cast<GLTexture3D*>(texture)->glTarget();
    if (texture->kind() == ResourceKind::kRectangleTexture)
        return &static_cast<GLRectangleTexture3D*>(texture)->glTarget();
    if (texture->kind() == ResourceKind::kCubeTexture)
        return &static_cast<GLCubeTexture3D*>(texture)->glTarget();
    return nullptr;
}

namespace {

// The GL side a sampler binds: a video texture's is its plane's current
// texture, and an inactive video texture has none.
GLTextureTarget* sampledTargetOf(RenderResource3D* texture)
{
    if (texture && texture->kind() == ResourceKind::kVideoTexture)
        return static_cast<GLVideoTexture3D*>(texture)->prepareForSampling();
    return glTextureTargetOf(texture);
}

} // namespace

bool createAttachmentCopy(RenderResource3D* texture)
{
    if (texture && texture->kind() == ResourceKind::kTexture)
        return static_cast<GLTexture3D*>(texture)->createCopyTexture();
    if (texture && texture->kind() == ResourceKind::kCubeTexture)
        return static_cast<GLCubeTexture3D*>(texture)->createCopyTexture();
    return true;
}

bool copyFramebufferToAttachmentCopy(RenderResource3D* texture, int32_t face)
{
    if (texture && texture->kind() == ResourceKind::kTexture)
        return static_cast<GLTexture3D*>(texture)->copyFramebuffer();
    if (texture && texture->kind() == ResourceKind::kCubeTexture)
        return static_cast<GLCubeTexture3D*>(texture)->copyFramebuffer(face);
    return true;
}

void bindSamplerTextures(GLRenderContext3D& context, const Context3DState& state)
{
    const eagl::GlFunctions& gl = eagl::gl();
    // No unit matches -1, so the first activate always reaches GL, whatever unit was left active
    // before.
    int32_t activeUnit = -1;
    auto activate = [&](int32_t unit) {
        if (activeUnit != unit)
            gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        activeUnit = unit;
    };
    // The preparation pass: it binds on unit 0, so it comes before any unit is bound.
    for (int32_t unit = 0; unit < Context3DState::kSamplers; ++unit)
        regenerateMipmaps(context, state.samplerTextures[unit].get(), state.samplers[unit]);
    for (int32_t unit = 0; unit < Context3DState::kSamplers; ++unit) {
        GLTextureTarget* target = sampledTargetOf(state.samplerTextures[unit].get());
        const SamplerToken& token = state.samplers[unit];
        // A sampler without a texture, or whose texture has no storage yet, is skipped, and its
        // unit keeps its binding and cache entry.
        if (!target || !target->main)
            continue;
        // With the copy-render-target quirk the rendered image lives in the copy, so it takes
        // precedence over the streaming choice in 'current'.
        const uint32_t name = target->copy ? target->copy : target->current;
        if (context.stateCache().textureUnit(unit) != name) {
            context.stateCache().setTextureUnit(unit, name);
            activate(unit);
            gl.glBindTexture(target->target, name);
        }
        // Filter and wrap belong to the GL texture object and not to the unit, so the last token
        // is kept with the texture.
        SamplerToken& last = target->lastToken;
        const bool lastUsable = last.registerType == SamplerToken::kSamplerRegister;
        if (!lastUsable || last.filter() != token.filter() || last.mipFilter() != token.mipFilter()) {
            // The bind above may have been skipped, leaving another unit active, and
            // glTexParameteri changes the texture bound on the active unit.
            activate(unit);
            // Nearest, or linear for the linear and anisotropic filters;
            // the mip filter none, nearest or linear.
            static constexpr GLint kMin[2][3] = { { GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR },
                                                  { GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR } };
            const int32_t linear = token.filter() == 0 ? 0 : 1;
            // Values above 2 are clamped to stay inside the table. A non-zero filter with mip
            // filter 1 gives GL_LINEAR_MIPMAP_NEAREST.
            const int32_t mip = std::min<int32_t>(int32_t(token.mipFilter()), 2);
            gl.glTexParameteri(target->target, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
            gl.glTexParameteri(target->target, GL_TEXTURE_MIN_FILTER, kMin[linear][mip]);
        }
        if (!lastUsable || last.wrap() != token.wrap()) {
            activate(unit);
            // Wrap 1 repeats both ways, 2 repeats only T, 3 repeats only S, and other values clamp
            // both.
            const uint32_t wrap = token.wrap();
            gl.glTexParameteri(target->target, GL_TEXTURE_WRAP_S, wrap == 1 || wrap == 3 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(target->target, GL_TEXTURE_WRAP_T, wrap == 1 || wrap == 2 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        }
        last = token;
    }
}

// ---- 2D ----

GLTexture3D::GLTexture3D(GLRenderContext3D* context, int32_t width, int32_t height, int32_t format, bool renderTarget,
                         int32_t streamingLevels)
    : Texture2DCore3D(context, width, height, format, renderTarget, streamingLevels)
{
    m_gl.invalidateToken();
}

GLTexture3D::~GLTexture3D() { release(); }

GLRenderContext3D* GLTexture3D::glContext() const { return static_cast<GLRenderContext3D*>(context()); }

// The names go first, because deleteNames reaches GL through the context pointer that the base
// class holds.
void GLTexture3D::detach()
{
    release();
    Texture2DCore3D::detach();
}

// Can run twice, as when the destructor follows detach(): the names are zero by then, so no GL
// delete is issued again.
void GLTexture3D::release()
{
    deleteNames(glContext(), m_gl);
    releaseCharge();
    clearSize();
    setFormat(0);
}

// Reserves storage for the main chain and the truncated ones. Returns at once when the main name
// exists, so uploadLevel can call it every time. The compressed kind must be chosen before
// resolveFormats, which looks the GL format up by it.
bool GLTexture3D::allocate()
{
    if (m_gl.main)
        return true;
    GLRenderContext3D* context = glContext();
    if (!context || !hasValidSize())
        return false;
    chooseCompressedKind(*this, context->compressedFormatMask());
    if (!resolveFormats(*context, format(), uint32_t(compressedKind()), m_gl, GL_TEXTURE_2D))
        return false;
    resetLevelsAfterAllocation();
    m_gl.invalidateToken();
    clearRenderedSinceMipmaps();
    // The work below binds on unit 0 and leaves it empty, so the cache must not go on naming a
    // texture there.
    context->stateCache().setTextureUnit(0, 0);
    const bool compressed = isBlockFormat(format());
    const int32_t chains = std::min(streamingLevels(), GLTextureTarget::kMaxChains);
    const bool made = inResourceScope(context, [&](GLRenderContext3D&) {
        const eagl::GlFunctions& gl = eagl::gl();
        // Earlier errors are cleared so that the final glGetError speaks only for this storage.
        drainGlErrors();
        gl.glActiveTexture(GL_TEXTURE0);
        for (int32_t j = 1; j <= chains; ++j)
            gl.glGenTextures(1, &m_gl.chains[j]);
        gl.glGenTextures(1, &m_gl.main);
        m_gl.current = m_gl.main;
        std::vector<uint8_t> zeros;
        // Chain j skips the j largest levels and stores level k as its own level k - j. For an 8 x
        // 4 texture with two streaming levels, the main name gets 8 x 4, 4 x 2, 2 x 1 and 1 x 1,
        // chain 1 starts at 4 x 2 and chain 2 at 2 x 1.
        for (int32_t j = 0; j <= chains; ++j) {
            gl.glBindTexture(GL_TEXTURE_2D, j == 0 ? m_gl.main : m_gl.chains[j]);
            for (int32_t k = 0;; ++k) {
                const int32_t w = std::max(width() >> k, 1), h = std::max(height() >> k, 1);
                if (k >= j) {
                    // Sized once, by the first and largest level of the main chain; the smaller
                    // levels after it read just the front of the buffer.
                    if (compressed && zeros.empty())
                        zeros.assign(compressedImageSize(m_gl.internalFormat, w, h), 0);
                    specifyLevel(m_gl, compressed, k - j, w, h, compressed ? zeros.data() : nullptr);
                }
                // The 1 x 1 level is the last. A side that reaches 1 early stays there while the
                // other keeps halving.
                if (w < 2 && h < 2)
                    break;
            }
        }
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        return gl.glGetError() == GL_NO_ERROR && m_gl.main != 0;
    });
    // Storage GL refused leaves no names behind: the next allocation tries again.
    if (!made)
        deleteNames(context, m_gl);
    return made;
}

// Sends one level to the main name and to the truncated chains that take it. The core supplies the
// level number and the usable base, so the order of the calls to it matters.
bool GLTexture3D::uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width,
                              int32_t height, bool inverted)
{
    if (!allocate() || !isValid() || !pixels)
        return false;
    GLRenderContext3D* context = glContext();
    const int32_t level = levelBeingUploaded();
    int32_t lw = this->width() >> level, lh = this->height() >> level;
    // Both sides at zero mean a level past the last. An 8 x 4 texture accepts level 3, where 1 x 0
    // becomes 1 x 1, and refuses level 4.
    if (lw == 0 && lh == 0)
        return false;
    lw = std::max(lw, 1);
    lh = std::max(lh, 1);
    const TextureFormatInfo& from = TextureFormatInfo::of(sourceFormat);
    const bool sourceCompressed = from.blockSize == 4;
    // Tightly packed, upright rows of just the level's size can go to GL from the caller's memory
    // without a crop or pad copy.
    const bool exact = bytesPerRow == lw * from.bytesPerUnit && width == lw && height == lh && !inverted;
    PreparedLevel prepared;
    // Compressed blocks are passed on untouched, so the source must hold as many bytes as
    // compressedImageSize gives for this level.
    if (sourceCompressed)
        prepared.pixels = pixels;
    else if (!prepared.prepare(*context, *this, pixels, bytesPerRow, sourceFormat, width, height, inverted, lw, lh,
                               !exact))
        return false;

    const bool compressed = isBlockFormat(format());
    // Recorded before usableBaseLevel() is asked, so that the answer can take this level into
    // account.
    levelUploaded();
    const int32_t base = usableBaseLevel();
    // Limits the upload to chains that contain the level, and to the current base when that lies
    // between 1 and streaming - 1. With three streaming levels, level 5 and base 2 fill the main
    // name and chains 1 and 2; level 1 reaches only the main name and chain 1.
    const int32_t streaming = std::min(streamingLevels(), GLTextureTarget::kMaxChains);
    const int32_t chains
        = streaming == 0 ? 0 : std::min(level, base >= 1 && base <= streaming - 1 ? base : streaming);
    const bool sent = inResourceScope(context, [&](GLRenderContext3D&) {
        const eagl::GlFunctions& gl = eagl::gl();
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(format()));
        for (int32_t k = 0; k <= chains; ++k) {
            gl.glBindTexture(GL_TEXTURE_2D, k == 0 ? m_gl.main : m_gl.chains[k]);
            // Level 3 of the texture is level 3 of the main name but level 2 of chain 1.
            specifyLevel(m_gl, compressed, level - k, lw, lh, prepared.pixels);
        }
        // Comes after the loop, because base 0 deletes the chains that the loop still writes to.
        if (streaming)
            selectSampledName(base);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        // bindSamplerTextures prefers the copy to the name just filled, so an old framebuffer copy
        // would hide the new pixels.
        if (m_gl.copy) {
            gl.glDeleteTextures(1, &m_gl.copy);
            m_gl.copy = 0;
        }
        return true;
    });
    // The sampled name may now be another GL object, one that never received the recorded filter
    // and wrap.
    m_gl.invalidateToken();
    context->stateCache().setTextureUnit(0, 0);
    // Left set, this flag would let the next mipmapped draw generate levels over the ones that
    // were uploaded.
    clearRenderedSinceMipmaps();
    return sent;
}

void GLTexture3D::selectSampledName(int32_t base) { gltexture::selectSampledName(*glContext(), m_gl, base); }

// Both run inside the draw whose render target attaches or detaches the
// texture, so in its scope: a scope of their own would wait for it.
bool GLTexture3D::createCopyTexture() { return isValid() && createCopyName(glContext(), m_gl); }

// Copies the full base level, starting at the framebuffer's origin, so the framebuffer drawn into
// must still be bound.
bool GLTexture3D::copyFramebuffer()
{
    return isValid() && copyFramebufferInto(glContext(), m_gl, GL_TEXTURE_2D, width(), height());
}

// ---- Rectangle ----

GLRectangleTexture3D::GLRectangleTexture3D(GLRenderContext3D* context, int32_t width, int32_t height, int32_t format,
                                           bool renderTarget)
    : RectangleTextureCore3D(context, width, height, format, renderTarget)
{
    m_gl.invalidateToken();
}

GLRectangleTexture3D::~GLRectangleTexture3D() { release(); }

GLRenderContext3D* GLRectangleTexture3D::glContext() const { return static_cast<GLRenderContext3D*>(context()); }

// As for the 2D texture, the names are deleted while the context can still be reached.
void GLRectangleTexture3D::detach()
{
    release();
    RectangleTextureCore3D::detach();
}

void GLRectangleTexture3D::release()
{
    deleteNames(glContext(), m_gl);
    releaseCharge();
    clearSize();
    setFormat(0);
}

// A rectangle texture has one level and no truncated chains, and it always asks for compressed
// kind 0. The context and size are checked even when storage already exists.
bool GLRectangleTexture3D::allocate()
{
    GLRenderContext3D* context = glContext();
    if (!context || !hasValidSize())
        return false;
    if (m_gl.main)
        return true;
    if (!resolveFormats(*context, format(), 0, m_gl, GL_TEXTURE_2D))
        return false;
    m_gl.invalidateToken();
    context->stateCache().setTextureUnit(0, 0);
    const bool made = inResourceScope(context, [&](GLRenderContext3D&) {
        const eagl::GlFunctions& gl = eagl::gl();
        drainGlErrors();
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glGenTextures(1, &m_gl.main);
        if (m_gl.main) {
            gl.glBindTexture(GL_TEXTURE_2D, m_gl.main);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, m_gl.internalFormat, width(), height(), 0, GLenum(m_gl.format),
                            GLenum(m_gl.type), nullptr);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // With one level, a filter that reads mipmaps would leave the texture incomplete. The
            // token stays invalid, so the first draw sends its own filter and wrap anyway.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        m_gl.current = m_gl.main;
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        return gl.glGetError() == GL_NO_ERROR && m_gl.main != 0;
    });
    // Zeroing the names after a failure keeps isValid() false and lets a later upload try the
    // allocation again.
    if (!made)
        deleteNames(context, m_gl);
    return made;
}

// Replaces the whole image each time: a smaller source is padded to the texture's size and a
// larger one cropped. Compressed sources and empty sizes are refused before any storage is made.
bool GLRectangleTexture3D::uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width,
                                       int32_t height, bool inverted)
{
    const TextureFormatInfo& from = TextureFormatInfo::of(sourceFormat);
    if (width < 1 || height < 1 || from.blockSize == 4 || !pixels)
        return false;
    if (!allocate() || !isValid())
        return false;
    GLRenderContext3D* context = glContext();
    // Any difference in stride, size or row order forces a copy, since GL will read exactly
    // width() x height() packed texels.
    const bool copy = bytesPerRow != width * from.bytesPerUnit || width != this->width() || height != this->height()
        || inverted;
    PreparedLevel prepared;
    if (!prepared.prepare(*context, *this, pixels, bytesPerRow, sourceFormat, width, height, inverted, this->width(),
                          this->height(), copy))
        return false;
    const bool sent = inResourceScope(context, [&](GLRenderContext3D&) {
        const eagl::GlFunctions& gl = eagl::gl();
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(format()));
        gl.glBindTexture(GL_TEXTURE_2D, m_gl.main);
        specifyLevel(m_gl, false, 0, this->width(), this->height(), prepared.pixels);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    });
    // The image was bound and unbound on unit 0, so that entry is cleared, and the next draw sends
    // the parameters again.
    m_gl.invalidateToken();
    context->stateCache().setTextureUnit(0, 0);
    // Level 0 counts as defined only once the pixels were sent, so a failed upload does not mark
    // it.
    if (sent)
        markLevelsDefined(0);
    return sent;
}

} // namespace render
