#pragma once
// What the GPU renderer binds as a texture, and the two GPU-side objects a
// bitmap calls. There is no GPU renderer yet: these interfaces are the seam
// it fills; a bitmap's texture and renderer stay null until one does.

#include <cstdint>

namespace render {

class BitmapCache;
class GpuDisplayRenderer;
class SBitmapCore;

// Filter argument of bind: linear sampling.
constexpr int kTextureFilterLinear = 2;

// The GPU copy of a bitmap's (or a mip level's) pixels.
class BitmapTexture {
public:
    virtual ~BitmapTexture() = default;
    virtual bool isValid(GpuDisplayRenderer* renderer) = 0;
    // Drops the uploaded pixels (and the texture name unless 'keepName').
    virtual void release(GpuDisplayRenderer* renderer, bool keepName) = 0;
    virtual bool bind(GpuDisplayRenderer* renderer, int unit, int filter) = 0;
    virtual void unbind(GpuDisplayRenderer* renderer, int unit) = 0;
    // The CPU pixels changed: upload again before the next draw.
    virtual void markChanged(GpuDisplayRenderer* renderer) = 0;
    virtual int32_t flags() = 0;
    virtual void discard(GpuDisplayRenderer* renderer) = 0;
    virtual bool allocate(GpuDisplayRenderer* renderer, int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    // 'colorTable' holds the palette entries of formats 0-3 (null otherwise).
    virtual bool upload(GpuDisplayRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height,
                        const uint8_t* pixels, int32_t rowBytes, int32_t bitsPerPixel, const uint32_t* colorTable) = 0;
};

class GpuDisplayRenderer {
public:
    virtual ~GpuDisplayRenderer() = default;
    virtual BitmapTexture* createTexture(SBitmapCore* bitmap) = 0;
    virtual void registerBitmap(SBitmapCore* bitmap) = 0;
    virtual void unregisterBitmap(SBitmapCore* bitmap) = 0;
    // The texture flags the renderer has for pixels of these depths.
    virtual uint32_t formatCapabilities(int32_t bitsPerPixel, int32_t uploadBitsPerPixel) = 0;
    // The bitmap cache of the renderer's player (null when it has none).
    virtual BitmapCache* bitmapCache() = 0;
};

class TextureSource {
public:
    virtual ~TextureSource() = default;
    // Binds the texture of the level 'levels' steps down the mip chain.
    virtual bool bindTexture(GpuDisplayRenderer* renderer, int unit, int levels, int filter) = 0;
    virtual void unbindTexture(GpuDisplayRenderer* renderer, int unit) = 0;
    virtual void releaseTexture(GpuDisplayRenderer* renderer, bool keepName) = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual uint32_t textureFormatFlags(GpuDisplayRenderer* renderer) = 0;
    virtual int32_t textureWidth() const { return width(); }
    virtual int32_t textureHeight() const { return height(); }
};

// A reference-counted source of format-6 pixels (a video or camera frame).
class ExternalFrameSource {
public:
    virtual void retain() = 0;
    virtual void release() = 0;
    // One frame pixel as a format-5 word.
    virtual uint32_t copyFrameRgb(int32_t x, int32_t y) = 0;
    // The size of the current frame (0 x 0 when there is none).
    virtual void currentFrameSize(int32_t& width, int32_t& height)
    {
        width = 0;
        height = 0;
    }

protected:
    virtual ~ExternalFrameSource() = default;
};

} // namespace render
