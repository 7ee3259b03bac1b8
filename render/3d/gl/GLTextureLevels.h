#pragma once
// What the GL textures of the 3D context share: a level's pixels made
// ready for GL (cropped, padded, converted and rotated), the GL formats of
// a texture, the unpack alignment, and the deletion of a texture's names
// with the texture-unit cache entries that named them.

#include "render/3d/gl/GLTextures3D.h"

#include <cstdint>
#include <memory>

namespace render {

class RenderContext3D;

namespace gltexture {

bool isBlockFormat(int32_t format);
// Reads GL's error flags until none is left.
void drainGlErrors();

struct PreparedLevel {
    const uint8_t* pixels = nullptr;
    std::unique_ptr<uint8_t[]> copied;
    std::unique_ptr<uint8_t[]> converted;
    uint32_t bytes = 0; // of a compressed level

    // Crops or pads 'width' x 'height' source texels to 'levelWidth' x
    // 'levelHeight' (when 'copy' is set, or swapping), converts them to
    // the texture's base format and rotates 4444 texels. False when a
    // buffer cannot be had or the conversion is refused.
    bool prepare(RenderContext3D& context, const TextureCore3D& texture, const uint8_t* source, int32_t bytesPerRow,
        int32_t sourceFormat, int32_t width, int32_t height, bool inverted, int32_t levelWidth,
        int32_t levelHeight, bool copy);
};

// 2 for the 16-bit formats, else 4.
int32_t unpackAlignment(int32_t format);
// The GL formats of 'format' with compressed encoding 'kind' for GL
// target 'target'; false when the device has none.
bool resolveFormats(const GLRenderContext3D& context, int32_t format, uint32_t kind, GLTextureTarget& gl,
    uint32_t target);
// Forgets every texture unit that holds 'name'.
void forgetUnitsHolding(GLRenderContext3D& context, uint32_t name);
// Deletes the names inside a scope that never raises, then zeroes them;
// no texture unit of the cache names them any more (GL may give the names
// out again).
void deleteNames(GLRenderContext3D* context, GLTextureTarget& gl);

// A texture without a compressed kind takes DXT1 (colour formats) or DXT5
// (alpha formats) when the device's mask 'mask' has them.
void chooseCompressedKind(TextureCore3D& texture, uint32_t mask);
// The sampled name of a streaming texture for usable base level 'base':
// truncated chain 'base', or (base 0) the main name, the chains then
// deleted; the texture units that held the name sampled before forget it.
// Runs inside a scope.
void selectSampledName(GLRenderContext3D& context, GLTextureTarget& gl, int32_t base);

// The copy-render-target quirk: makes the copy texture of 'gl' on its GL
// target, 'edge' texels square (each face of a cube), nearest-filtered
// and clamped; true without the quirk or when it exists. A 2D copy is
// 1 x 1 (the copy redefines its only image); a cube's faces have the
// cube's edge, so that a copy with one face drawn is a complete cube.
bool createCopyName(GLRenderContext3D* context, GLTextureTarget& gl, int32_t edge = 1);
// Copies 'width' x 'height' of the bound framebuffer into image 'imageTarget'
// (GL_TEXTURE_2D or a cube face) of the copy texture; true without the quirk.
bool copyFramebufferInto(GLRenderContext3D* context, GLTextureTarget& gl, uint32_t imageTarget, int32_t width,
                         int32_t height);

} // namespace gltexture

} // namespace render
