/*
 * Gets texel data into the shape GL accepts and keeps a texture's GL names in step with the
 * context's texture-unit cache. An upload runs PreparedLevel::prepare and then sets
 * unpackAlignment before sending the rows; an allocation picks a compressed kind, resolves the GL
 * formats and passes the names to deleteNames if GL refuses the storage. The functions work on the
 * GLTextureTarget embedded in the texture. Since a draw skips binding when the cache already names
 * the texture, code here that binds or deletes also corrects the cache. selectSampledName,
 * createCopyName and copyFramebufferInto open no scope and must be called inside one.
 */
#include "render/3d/gl/GLTextureLevels.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/core/TextureDataConversion.h"
#include "render/3d/core/TextureFormatInfo.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLStage3DHost.h"
#include "render/3d/gl/GpuDetection.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace render::gltexture {

// A block size of 4 marks the compressed formats; GLTexture3D chooses between the compressed and
// the plain GL upload call by this answer.
bool isBlockFormat(int32_t format) { return TextureFormatInfo::of(format).blockSize == 4; }

// Code that judges its own GL calls by a final glGetError runs this first, since an error left by
// earlier calls would be taken for its own.
void drainGlErrors()
{
    while (eagl::gl().glGetError() != GL_NO_ERROR) {
    }
}

// Each stage passes its result on through 'pixels', which ends up in the caller's memory, in
// 'copied' or in 'converted'. If no stage needed a buffer, the caller's memory must stay alive
// until the upload is done. Callers set 'copy' for inverted, cropped, padded or loosely packed
// rows, because GL is told no row stride.
bool PreparedLevel::prepare(RenderContext3D& context, const TextureCore3D& texture, const uint8_t* source, int32_t bytesPerRow,
    int32_t sourceFormat, int32_t width, int32_t height, bool inverted, int32_t levelWidth,
    int32_t levelHeight, bool copy)
{
    const TextureFormatInfo& from = TextureFormatInfo::of(sourceFormat);
    const int32_t base = TextureFormatInfo::of(texture.format()).baseFormat;
    const int32_t bpp = from.bytesPerUnit;
    int64_t stride = bytesPerRow;
    // Bottom-up rows are read from the last one backwards: with 4 rows of 16 bytes the pointer
    // moves on 48 bytes and the stride becomes -16.
    if (inverted) {
        source += int64_t(height - 1) * bytesPerRow;
        stride = -stride;
    }
    const bool swap = from.baseFormat == 1 && base == 1;
    pixels = source;
    if (copy || swap) {
        // A 64 x 64 source for a 100 x 50 level copies 50 rows of 64 texels and pads each row with
        // 36.
        const int32_t rowTexels = std::min(width, levelWidth), rows = std::min(height, levelHeight);
        copied.reset(new (std::nothrow) uint8_t[size_t(levelWidth) * size_t(levelHeight) * size_t(bpp)]);
        if (!copied)
            return false;
        convertTextureRows(source, bpp, stride, int64_t(levelWidth) * bpp, rowTexels, rows, levelWidth - rowTexels,
            levelHeight - rows, copied.get(), swap);
        pixels = copied.get();
        stride = int64_t(levelWidth) * bpp;
    }
    // Conversion reads a full levelWidth x levelHeight image, so the crop or pad above has to come
    // first.
    if (from.baseFormat != base) {
        int32_t outStride = 0;
        converted = context.uploadTextureData(texture, pixels, sourceFormat, int32_t(stride), levelWidth,
            levelHeight, base, outStride);
        if (!converted)
            return false;
        pixels = converted.get();
    }
    if (base == 10) {
        const size_t texels = size_t(levelWidth) * size_t(levelHeight);
        // The rotation below writes in place, so texels still in the caller's memory are copied
        // first.
        if (!converted && !copied) {
            copied.reset(new (std::nothrow) uint8_t[texels * 2]);
            if (!copied)
                return false;
            std::memcpy(copied.get(), pixels, texels * 2);
            pixels = copied.get();
        }
        auto* words = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(pixels));
        // Moves the top four bits to the bottom: 0xABCD becomes 0xBCDA.
        for (size_t i = 0; i < texels; ++i)
            words[i] = uint16_t((words[i] << 4) | (words[i] >> 12));
    }
    return true;
}

// GL rounds each row up to this alignment. Three 16-bit texels take 6 bytes, which alignment 4
// would read as 8, slanting the image.
int32_t unpackAlignment(int32_t format)
{
    const int32_t base = TextureFormatInfo::of(format).baseFormat;
    return base == 9 || base == 10 ? 2 : 4;
}

bool resolveFormats(const GLRenderContext3D& context, int32_t format, uint32_t kind, GLTextureTarget& gl,
    uint32_t target)
{
    // The lookup fills a local row, so 'gl' keeps its old values on failure. A row with internal
    // format 0 counts as unsupported.
    GlFormatRow row;
    if (!resolveTextureGlFormat(context.capabilities(), format, kind, row) || !row.internalFormat)
        return false;
    gl.internalFormat = row.internalFormat;
    gl.format = row.format;
    gl.type = row.type;
    gl.target = target;
    return true;
}

void deleteNames(GLRenderContext3D* context, GLTextureTarget& gl)
{
    // The cache is cleaned while the names are still known, as they are zeroed at the end.
    if (context) {
        forgetUnitsHolding(*context, gl.main);
        forgetUnitsHolding(*context, gl.copy);
        for (uint32_t chain : gl.chains)
            forgetUnitsHolding(*context, chain);
    }
    // Without a context no GL call is made and the names are only zeroed.
    if (gl.main && context) {
        inResourceScope(
            context, [&](GLRenderContext3D& c) {
                c.host().prepareDelete();
                const eagl::GlFunctions& f = eagl::gl();
                f.glDeleteTextures(1, &gl.main);
                if (gl.copy)
                    f.glDeleteTextures(1, &gl.copy);
                for (uint32_t& chain : gl.chains)
                    if (chain)
                        f.glDeleteTextures(1, &chain);
                return true;
            },
            false);
    }
    gl.current = gl.main = gl.copy = 0;
    std::fill(std::begin(gl.chains), std::end(gl.chains), 0u);
}

void forgetUnitsHolding(GLRenderContext3D& context, uint32_t name)
{
    // 0 means that a unit holds nothing, so there is nothing to forget.
    if (!name)
        return;
    for (int32_t unit = 0; unit < 32; ++unit)
        if (context.stateCache().textureUnit(unit) == name)
            context.stateCache().setTextureUnit(unit, 0);
}

void chooseCompressedKind(TextureCore3D& texture, uint32_t mask)
{
    // A kind that is already set stays. If the mask lacks the matching encoding the kind remains
    // 0, and resolveFormats decides whether that will do.
    if (texture.compressedKind() != 0)
        return;
    const int32_t format = texture.format();
    if ((format == 6 || format == 12) && (mask & CompressedEncoding::kDxt1))
        texture.setCompressedKind(int32_t(CompressedEncoding::kDxt1));
    else if ((format == 8 || format == 13) && (mask & CompressedEncoding::kDxt5))
        texture.setCompressedKind(int32_t(CompressedEncoding::kDxt5));
}

void selectSampledName(GLRenderContext3D& context, GLTextureTarget& gl, int32_t base)
{
    // A negative base changes nothing: the name sampled so far stays.
    if (base < 0)
        return;
    const uint32_t before = gl.current;
    if (base > 0) {
        gl.current = gl.chains[std::min(base, GLTextureTarget::kMaxChains)];
    } else {
        for (uint32_t& chain : gl.chains)
            if (chain) {
                eagl::gl().glDeleteTextures(1, &chain);
                chain = 0;
            }
        gl.current = gl.main;
    }
    // Units that cached the old name must bind again; after the chains are deleted GL may even
    // hand that number to another texture.
    if (gl.current != before)
        forgetUnitsHolding(context, before);
}

bool createCopyName(GLRenderContext3D* context, GLTextureTarget& target, int32_t edge)
{
    if (!context)
        return false;
    if (!context->capabilities().quirks.copyRenderTarget || target.copy)
        return true;
    const bool cube = target.target == GL_TEXTURE_CUBE_MAP;
    // In the scope of the draw that attaches the texture: a scope of its own
    // would wait for that one.
    const eagl::GlFunctions& gl = eagl::gl();
    drainGlErrors();
    gl.glGenTextures(1, &target.copy);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(target.target, target.copy);
    for (int32_t face = 0; face < (cube ? 6 : 1); ++face)
        gl.glTexImage2D(cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GLenum(GL_TEXTURE_2D), 0,
                        target.internalFormat, edge, edge, 0, GLenum(target.format), GLenum(target.type), nullptr);
    // The copy has a single level, and GL's default minifying filter expects mipmaps, which would
    // leave it incomplete.
    gl.glTexParameteri(target.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(target.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target.target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glBindTexture(target.target, 0);
    context->stateCache().setTextureUnit(0, 0);
    // A refused copy is deleted and its name zeroed, so that the next attach tries again instead
    // of returning early on 'target.copy'.
    if (gl.glGetError() != GL_NO_ERROR) {
        gl.glDeleteTextures(1, &target.copy);
        target.copy = 0;
        return false;
    }
    // Draws sample the copy in place of the main name, and the new object has none of the
    // parameters the last token records.
    target.invalidateToken();
    return true;
}

bool copyFramebufferInto(GLRenderContext3D* context, GLTextureTarget& target, uint32_t imageTarget, int32_t width,
                         int32_t height)
{
    if (!context)
        return false;
    if (!context->capabilities().quirks.copyRenderTarget)
        return true;
    if (!target.copy)
        return false;
    // In the scope of the draw that detaches the texture, as above.
    const eagl::GlFunctions& gl = eagl::gl();
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(target.target, target.copy);
    // Redefines the image at the given size, so the copy need not have been created that large.
    gl.glCopyTexImage2D(imageTarget, 0, GLenum(target.internalFormat), 0, 0, width, height, 0);
    gl.glBindTexture(target.target, 0);
    context->stateCache().setTextureUnit(0, 0);
    return true;
}

} // namespace render::gltexture
