#pragma once
// The renderer's plain 2-D GL texture: storage in one of the sixteen pixel
// formats (the format table's upload format), filled from CPU pixels with
// format conversion and rescaling to the allocated size, bound for
// drawing, released when the GL context goes.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {
class TextureSource;
}

namespace render::gpu {

class GpuDisplayRenderer;

// Texture-source flag: the texels hold red and blue exchanged.
inline constexpr uint32_t kTextureRedBlueExchanged = 0x1;

class GpuTexture {
public:
    explicit GpuTexture(TextureSource* owner)
        : m_owner(owner)
    {
    }
    // Forgets the name without deleting it: owners release first.
    virtual ~GpuTexture() = default;
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    bool isValid() const { return m_name != 0 && !m_needsUpload; }
    // Deletes the GL texture (unless 'keepName') and forgets format, sizes
    // and filter.
    void release(GpuDisplayRenderer* renderer, bool keepName);
    // Filter 2 samples linearly, anything else nearest.
    bool bind(GpuDisplayRenderer* renderer, int unit, int filter);
    void unbind(GpuDisplayRenderer* renderer, int unit);
    // With the player keeping textures only marks the texture for upload.
    bool onContextLost(GpuDisplayRenderer* renderer);
    void onContextDestroyed(GpuDisplayRenderer* renderer);
    bool storageLost() const { return m_storageLost; }
    void markNeedsUpload() { m_needsUpload = true; }

    // Storage of w x h (clamped to the renderer's limit) in 'format'; the
    // same format and size again keeps the texture.
    bool allocate(GpuDisplayRenderer* renderer, int32_t width, int32_t height, int32_t format);
    // Fills the rectangle (x, y, width, height) of the requested size from
    // 'pixels' (its first pixel) in 'sourceFormat', scaled to the
    // allocated size. 'palette' holds the 256 entries of formats 0-3.
    bool upload(GpuDisplayRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels,
        int32_t rowBytes, int32_t sourceFormat, const uint32_t* palette);
    bool canBeAttachment(GpuDisplayRenderer* renderer) const;
    // Clears 'rect' (texture pixels, first row first) to an ARGB colour,
    // drawing into the texture through a single-sample layer.
    bool clearRegion(GpuDisplayRenderer* renderer, const SRECT& rect, uint32_t color);
    // Draws 'source' of 'surface' onto 'destination' of the texture in
    // 'blend' mode.
    bool drawSurface(GpuDisplayRenderer* renderer, TextureSource& surface, const SRECT& source,
                     const SRECT& destination, int32_t blend);

    uint32_t name() const { return m_name; }
    int32_t format() const { return m_format; }
    int32_t requestedWidth() const { return m_requestedWidth; }
    int32_t requestedHeight() const { return m_requestedHeight; }
    int32_t allocatedWidth() const { return m_allocatedWidth; }
    int32_t allocatedHeight() const { return m_allocatedHeight; }
    bool needsUpload() const { return m_needsUpload; }
    bool bound() const { return m_bound; }
    TextureSource* owner() const { return m_owner; }

    // The unpack alignment of rows of 'rowBytes' at 'address'.
    static int32_t unpackAlignment(int32_t rowBytes, const void* address);

private:
    void forget();

    uint32_t m_name = 0;
    bool m_needsUpload = false;
    bool m_storageLost = false;
    bool m_bound = false;
    int32_t m_format = 16;
    int32_t m_allocatedWidth = 0;
    int32_t m_allocatedHeight = 0;
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    int32_t m_filter = 0x2600; // GL_NEAREST
    TextureSource* m_owner;
};

} // namespace render::gpu
