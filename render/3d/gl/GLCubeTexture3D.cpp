/*
 * Keeps a cube map in GL as one main texture plus, for streaming, extra chains that each start at
 * a smaller level. allocate() fixes the held edge and specifies storage for all faces;
 * uploadLevel() calls it on first use, fits the pixels to the held edge and writes them to the
 * main texture and the chains that contain the level. Both bind on texture unit 0 directly, so
 * they reset the state cache's entry for that unit and invalidate the target's token. release()
 * returns the object to its unallocated state.
 */
#include "render/3d/gl/GLCubeTexture3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/core/TextureFormatInfo.h"
#include "render/3d/core/TextureHalving.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLStage3DHost.h"
#include "render/3d/gl/GLTextureLevels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace render {

using namespace gltexture;

namespace {

// Acts on the cube map bound at the time, so specifyFace() must be called with its texture bound.
void clampWraps()
{
    const eagl::GlFunctions& gl = eagl::gl();
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Specifies one face level of the bound cube, then clamps its wraps.
void specifyFace(const GLTextureTarget& gl, bool compressed, int32_t face, int32_t level, int32_t edge,
    const void* pixels)
{
    const GLenum target = GLCubeTexture3D::faceTarget(face);
    if (compressed)
        eagl::gl().glCompressedTexImage2D(target, level, GLenum(gl.internalFormat), edge, edge, 0,
            GLsizei(compressedImageSize(gl.internalFormat, edge, edge)), pixels);
    else
        eagl::gl().glTexImage2D(target, level, gl.internalFormat, edge, edge, 0, GLenum(gl.format), GLenum(gl.type),
            pixels);
    clampWraps();
}

// The index of the last level of an 'edge'-square chain.
int32_t lastLevel(int32_t edge) { return int32_t(TextureCore3D::levelCount(uint32_t(edge), uint32_t(edge))) - 1; }

} // namespace

// GL numbers the six face targets consecutively, so faces 0 to 5 map to +X, -X, +Y, -Y, +Z and -Z.
// The face is not checked here; callers keep it in range.
uint32_t GLCubeTexture3D::faceTarget(int32_t face) { return uint32_t(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face); }

GLCubeTexture3D::GLCubeTexture3D(GLRenderContext3D* context, int32_t edge, int32_t format, bool renderTarget,
    int32_t streamingLevels)
    : CubeTextureCore3D(context, edge, format, renderTarget, streamingLevels)
{
    m_gl.invalidateToken();
}

GLCubeTexture3D::~GLCubeTexture3D() { release(); }

GLRenderContext3D* GLCubeTexture3D::glContext() const { return static_cast<GLRenderContext3D*>(context()); }

void GLCubeTexture3D::detach()
{
    release();
    CubeTextureCore3D::detach();
}

void GLCubeTexture3D::release()
{
    deleteNames(glContext(), m_gl);
    releaseCharge();
    m_heldEdge = m_dropped = 0;
    setFormat(0);
}

bool GLCubeTexture3D::allocate()
{
    if (m_gl.main)
        return true;
    GLRenderContext3D* context = glContext();
    if (!context || !hasValidSize())
        return false;
    // The compressed kind has to be chosen before resolveFormats, which takes it as an argument.
    chooseCompressedKind(*this, context->compressedFormatMask());
    resetLevelsAfterAllocation();
    m_heldEdge = edge();
    m_dropped = 0;
    // The floor of 1 guarantees that the halving ends and that the held edge never reaches 0. With
    // an edge of 2048 and a limit of 512, the loop passes 1024, stops at 512 and leaves two
    // dropped levels.
    const int32_t limit = std::max(context->capabilities().maxCubeTextureSize, 1);
    while (m_heldEdge > limit) {
        m_heldEdge /= 2;
        ++m_dropped;
    }
    if (!resolveFormats(*context, format(), uint32_t(compressedKind()), m_gl, GL_TEXTURE_CUBE_MAP))
        return false;
    m_gl.invalidateToken();
    context->stateCache().setTextureUnit(0, 0);
    const bool compressed = isBlockFormat(format());
    const int32_t chains = std::min(streamingLevels(), GLTextureTarget::kMaxChains);
    const bool made = inResourceScope(context, [&](GLRenderContext3D&) {
        const eagl::GlFunctions& gl = eagl::gl();
        drainGlErrors();
        gl.glActiveTexture(GL_TEXTURE0);
        for (int32_t j = 1; j <= chains; ++j)
            gl.glGenTextures(1, &m_gl.chains[j]);
        gl.glGenTextures(1, &m_gl.main);
        m_gl.current = m_gl.main;
        // Compressed storage is specified from real zero bytes, while uncompressed levels pass
        // null and get storage with undefined contents. The array is sized for the largest level,
        // so smaller levels simply read less of it.
        std::vector<uint8_t> zeros;
        if (compressed)
            zeros.assign(compressedImageSize(m_gl.internalFormat, m_heldEdge, m_heldEdge), 0);
        const int32_t last = lastLevel(m_heldEdge);
        // Chain j starts at level j of the main chain and stores it as its own level 0. For a held
        // edge of 8, chain 2 holds edges 2 and 1 as levels 0 and 1. The start is capped at the
        // last level, so a chain beyond the end still gets one 1 x 1 level.
        for (int32_t j = 0; j <= chains; ++j) {
            gl.glBindTexture(GL_TEXTURE_CUBE_MAP, j == 0 ? m_gl.main : m_gl.chains[j]);
            for (int32_t face = 0; face < kFaces; ++face)
                for (int32_t k = std::min(j, last); k <= last; ++k)
                    specifyFace(m_gl, compressed, face, k - std::min(j, last), std::max(m_heldEdge >> k, 1),
                        compressed ? zeros.data() : nullptr);
        }
        gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return gl.glGetError() == GL_NO_ERROR && m_gl.main != 0;
    });
    // Names made before the failure are deleted, so isValid() stays false and a later upload can
    // try the allocation again.
    if (!made)
        deleteNames(context, m_gl);
    return made;
}

bool GLCubeTexture3D::tailLevelIsBest(int32_t face, int32_t level) const
{
    if (streamingLevels() == 0)
        return false;
    const uint32_t missing = missingLevels(face);
    // A set bit means a missing level. Any larger level already present, from the held chain's
    // last level up to this one, is a better source. With edge 64 held at 16, level 6 is sent only
    // while levels 4 and 5 are both missing.
    for (int32_t l = lastLevel(m_heldEdge); l < level; ++l)
        if (!(missing & (1u << l)))
            return false;
    return true;
}

bool GLCubeTexture3D::uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width,
    int32_t height, bool inverted)
{
    if (!allocate() || !isValid() || !pixels)
        return false;
    GLRenderContext3D* context = glContext();
    const int32_t level = levelBeingUploaded(), face = faceBeingUploaded();
    // The upper bound also keeps the shifts by 'level', here and in tailLevelIsBest(), within 32
    // bits.
    if (level < 0 || level > 30 || face < 0 || face >= kFaces)
        return false;
    const int32_t t = edge() >> level;
    if (t < 1)
        return false;
    const TextureFormatInfo& from = TextureFormatInfo::of(sourceFormat);
    const bool sourceCompressed = from.blockSize == 4;
    const bool exact = bytesPerRow == t * from.bytesPerUnit && width == t && height == t && !inverted;
    PreparedLevel prepared;
    if (sourceCompressed)
        prepared.pixels = pixels;
    else if (!prepared.prepare(*context, *this, pixels, bytesPerRow, sourceFormat, width, height, inverted, t, t,
                 !exact))
        return false;

    const bool compressed = isBlockFormat(format());
    const int32_t d = m_dropped;
    const int32_t heldLast = lastLevel(m_heldEdge);
    // An uncompressed level beyond the held chain's last level is a tail
    // level: only the best one reaches GL, as that last level.
    const bool tail = !compressed && d > 0 && (t >> d) == 0;
    const bool sendTail = tail && tailLevelIsBest(face, level);
    int32_t sentEdge = compressed ? t : std::max(t >> d, 1);
    // With edge 2048 held at 512, level 3 arrives with edge 256. Compressed, it fits unchanged as
    // GL level 1; uncompressed, it is filtered to 64 and stays level 3. A compressed level below
    // the dropped count gets a negative number here and is not sent.
    int32_t glLevel = compressed ? level - d : std::min(level, heldLast);
    std::unique_ptr<uint8_t[]> halved;
    if (!compressed && d > 0 && (!tail || sendTail)) {
        const int32_t texel = TextureFormatInfo::of(format()).bytesPerUnit;
        halved.reset(new (std::nothrow) uint8_t[size_t(t) * size_t(t) * size_t(texel)]);
        if (!halved)
            return false;
        const int32_t base = TextureFormatInfo::of(format()).baseFormat;
        const uint8_t* from = prepared.pixels;
        // The first pass reads the prepared pixels and later ones work in place, which halveTexels
        // allows. The caller's pixels are therefore never written to.
        for (int32_t e = t; e > sentEdge; e /= 2) {
            if (!halveTexels(from, e, base, halved.get()))
                return false;
            from = halved.get();
        }
        // Reached only by a 1 x 1 tail level, which needs no halving; it is copied so that
        // 'halved' holds valid texels.
        if (from != halved.get())
            std::memcpy(halved.get(), from, size_t(t) * size_t(t) * size_t(texel));
    }
    const uint8_t* sent = halved ? halved.get() : prepared.pixels;

    // Runs after the conversions that can fail, so a failed one is not reported as uploaded, but
    // also for levels that send nothing. The base level is read afterwards so that it reflects
    // this upload.
    levelUploaded();
    const int32_t base = usableBaseLevel();
    const int32_t streaming = std::min(streamingLevels(), GLTextureTarget::kMaxChains);
    const bool sends = compressed ? level >= d : (!tail || sendTail);
    // Chain k has no place for levels above its start, so the count cannot exceed the GL level.
    // With 4 streaming levels, base 2 and GL level 3, the data goes to level 3 of the main
    // texture, level 2 of chain 1 and level 1 of chain 2.
    const int32_t chains
        = streaming == 0 ? 0 : std::min(glLevel, base >= 1 && base <= streaming - 1 ? base : streaming);
    const bool done = inResourceScope(context, [&](GLRenderContext3D&) {
        const eagl::GlFunctions& gl = eagl::gl();
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(format()));
        if (sends)
            for (int32_t k = 0; k <= std::max(chains, 0); ++k) {
                gl.glBindTexture(GL_TEXTURE_CUBE_MAP, k == 0 ? m_gl.main : m_gl.chains[k]);
                specifyFace(m_gl, compressed, face, glLevel - k, sentEdge, sent);
            }
        // The base can lie past the end of a reduced chain, so it is capped before the sampled
        // texture is chosen.
        if (streaming)
            selectSampledName(*context, m_gl, std::min(base, heldLast));
        gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        // The copy texture does not outlive an upload, so its name must not be kept across one.
        if (m_gl.copy) {
            gl.glDeleteTextures(1, &m_gl.copy);
            m_gl.copy = 0;
        }
        return true;
    });
    m_gl.invalidateToken();
    context->stateCache().setTextureUnit(0, 0);
    clearRenderedFaces();
    return done;
}

bool GLCubeTexture3D::createCopyTexture() { return isValid() && createCopyName(glContext(), m_gl, m_heldEdge); }

bool GLCubeTexture3D::copyFramebuffer(int32_t face)
{
    // Needs an allocated cube, as nothing is allocated here. The range check matters because face
    // 6 would yield a target that is not a cube face.
    return isValid() && face >= 0 && face < kFaces
        && copyFramebufferInto(glContext(), m_gl, faceTarget(face), m_heldEdge, m_heldEdge);
}

} // namespace render
