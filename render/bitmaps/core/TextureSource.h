#pragma once
// What the GPU renderer binds as a texture, and the two GPU-side objects a
// bitmap refers to. There is no GPU renderer yet: every bitmap's texture and
// renderer stay null, and these interfaces have no implementation beyond the
// answers below.

#include <cstdint>

namespace coreplayer {

class GpuDisplayRenderer;

// The GPU copy of a bitmap's pixels.
class BitmapTexture {
public:
    virtual ~BitmapTexture() = default;
    // Drops the uploaded pixels (and the texture name unless 'keepName').
    virtual void release(GpuDisplayRenderer* renderer, bool keepName) = 0;
    // The CPU pixels changed: upload again before the next draw.
    virtual void markChanged(GpuDisplayRenderer* renderer) = 0;
};

class GpuDisplayRenderer {
public:
    virtual ~GpuDisplayRenderer() = default;
    virtual void unregisterBitmap(class SBitmapCore* bitmap) = 0;
};

class TextureSource {
public:
    virtual ~TextureSource() = default;
    virtual bool bindTexture(GpuDisplayRenderer* renderer, int unit, int filter) = 0;
    virtual void unbindTexture(GpuDisplayRenderer* renderer, int unit) = 0;
    virtual void releaseTexture(GpuDisplayRenderer* renderer, bool keepName) = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual uint32_t textureFormatFlags() const = 0;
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

protected:
    virtual ~ExternalFrameSource() = default;
};

} // namespace coreplayer
