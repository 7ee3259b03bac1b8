#pragma once
// The texture of a bitmap (or of one of its mip levels): the bitmap seam's
// texture over a GpuTexture, with the bitmap depths mapped onto the
// renderer's pixel formats.

#include "render/bitmaps/core/TextureSource.h"
#include "render/gpu/renderer/GpuTexture.h"

namespace render::gpu {

class GpuBitmapTexture final : public BitmapTexture {
public:
    explicit GpuBitmapTexture(SBitmapCore* bitmap);
    ~GpuBitmapTexture() override;

    // 1, 2, 4, 8 bits: the palette formats 0-3; 16: RGB 5-5-5 (7); 32: the
    // premultiplied B, G, R, A bytes (11); 16 (none) for other depths.
    static int32_t formatOfBits(int32_t bitsPerPixel);

    bool isValid(render::GpuDisplayRenderer* renderer) override;
    void release(render::GpuDisplayRenderer* renderer, bool keepName) override;
    bool bind(render::GpuDisplayRenderer* renderer, int unit, int filter) override;
    void unbind(render::GpuDisplayRenderer* renderer, int unit) override;
    void markChanged(render::GpuDisplayRenderer* renderer) override;
    // Non-zero while the texture has a name (a change uploads into it).
    int32_t flags() override;
    void discard(render::GpuDisplayRenderer* renderer) override;
    bool allocate(render::GpuDisplayRenderer* renderer, int32_t width, int32_t height, int32_t bitsPerPixel) override;
    bool upload(render::GpuDisplayRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height,
        const uint8_t* pixels, int32_t rowBytes, int32_t bitsPerPixel, const uint32_t* colorTable) override;

    const GpuTexture& texture() const { return m_texture; }

private:
    GpuTexture m_texture;
};

} // namespace render::gpu
