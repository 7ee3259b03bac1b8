/*
 * Adapts the bitmap code's texture interface to the GPU renderer by forwarding to one GpuTexture.
 * Each call that needs the renderer converts the general pointer with GpuDisplayRenderer::from,
 * and allocate and upload turn the bit depth into a format number.
 */
#include "render/gpu/renderer/GpuBitmapTexture.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"

namespace render::gpu {

GpuBitmapTexture::GpuBitmapTexture(SBitmapCore* bitmap)
    : m_texture(bitmap)
{
}

// The bitmap releases its texture before deleting it.
GpuBitmapTexture::~GpuBitmapTexture() = default;

// A depth outside the table, such as 24, gives kTextureFormatNone, which allocate and upload pass
// on without a check of their own.
int32_t GpuBitmapTexture::formatOfBits(int32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 7;
    case 32: return 11;
    default: return kTextureFormatNone;
    }
}

bool GpuBitmapTexture::isValid(render::GpuDisplayRenderer*) { return m_texture.isValid(); }

void GpuBitmapTexture::release(render::GpuDisplayRenderer* renderer, bool keepName)
{
    // The unqualified name means the class in render::gpu, while the parameter has the type of the
    // same name in render.
    m_texture.release(GpuDisplayRenderer::from(renderer), keepName);
}

bool GpuBitmapTexture::bind(render::GpuDisplayRenderer* renderer, int unit, int filter)
{
    return m_texture.bind(GpuDisplayRenderer::from(renderer), unit, filter);
}

void GpuBitmapTexture::unbind(render::GpuDisplayRenderer* renderer, int unit)
{
    m_texture.unbind(GpuDisplayRenderer::from(renderer), unit);
}

// Only marks the texture; no pixels are sent by this call.
void GpuBitmapTexture::markChanged(render::GpuDisplayRenderer*) { m_texture.markNeedsUpload(); }

int32_t GpuBitmapTexture::flags() { return m_texture.name() != 0 ? 1 : 0; }

// The same as release with keepName false.
void GpuBitmapTexture::discard(render::GpuDisplayRenderer* renderer)
{
    m_texture.release(GpuDisplayRenderer::from(renderer), false);
}

bool GpuBitmapTexture::allocate(render::GpuDisplayRenderer* renderer, int32_t width, int32_t height, int32_t bitsPerPixel)
{
    return m_texture.allocate(GpuDisplayRenderer::from(renderer), width, height, formatOfBits(bitsPerPixel));
}

bool GpuBitmapTexture::upload(render::GpuDisplayRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height,
    const uint8_t* pixels, int32_t rowBytes, int32_t bitsPerPixel, const uint32_t* colorTable)
{
    // The colour table goes through unchanged, alongside the format derived from the depth.
    return m_texture.upload(GpuDisplayRenderer::from(renderer), x, y, width, height, pixels, rowBytes,
        formatOfBits(bitsPerPixel), colorTable);
}

} // namespace render::gpu
