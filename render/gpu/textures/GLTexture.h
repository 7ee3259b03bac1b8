#pragma once
// A pixel store that is also a GL ES texture. The software rasteriser and
// the bitmap code lock a rectangle of it and write pixels; the GPU side
// binds the texture. A lock hands out a CPU buffer for the locked
// rectangle and the unlock uploads that rectangle (glTexSubImage2D). A
// store made with flag 0x40 keeps one CPU buffer for its whole size
// instead and uploads the locked rows from it.
//
// The lock and unlock hooks run outside the globals' spin lock (the store
// is marked mapping or unmapping meanwhile), so their GL calls and
// allocations never run while it is held. GL runs on the player thread.

#include "player/display/context/SurfaceLink.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/TextureSource.h"

#include <cstdint>

namespace render {

class GLTextureHost;

// Texture store flags.
inline constexpr int32_t kTexture16Bit = 0x08;
inline constexpr int32_t kTextureGpuOnly = 0x10;
inline constexpr int32_t kTextureKeepsBuffer = 0x40;
inline constexpr int32_t kTextureScreen = 0x800;
inline constexpr int32_t kTextureDrawsIntoOwn = 0x2000;
inline constexpr int32_t kTextureRenderable = 0x4000;

// Texture-source flags of the renderer.
inline constexpr uint32_t kTextureHasAlpha = 0x4;
inline constexpr uint32_t kTexturePartial = 0x40;

// The allocation of a side: a power of two when the device needs one, then
// a multiple of 32.
int32_t textureSideFor(int32_t side, bool powerOfTwo);

class GLTexture : public CpuPixelStore, public TextureSource, public coreplayer::SurfaceLink {
public:
    // A store of format 2 (32-bit with alpha) registered with the host's
    // display context; no texture until allocate.
    GLTexture(GLTextureHost& host, int32_t width, int32_t height, int32_t flags);
    ~GLTexture() override;

    // The store.
    bool isValid() const override { return m_texture != 0 || hasPixels(); }
    bool mapPixels() override;
    // Flag 1 discards what was written.
    void unmapPixels(bool discard) override;
    bool mapsFirstRectOnly() const override { return !ownsMemory(); }
    virtual bool hasContent() const;

    // Makes the CPU side the flags ask for and the texture; true with
    // nothing made for an empty store.
    virtual bool allocate();
    // Drops the texture (and the CPU memory); the store becomes 0 x 0, so
    // allocate makes nothing until its owner rebuilds it. False when there
    // was no texture.
    virtual bool release();
    // Filter 2 samples linearly, anything else nearest. False without a
    // texture.
    bool bind(int32_t unit, int32_t filter);
    void unbind(int32_t unit);
    void releaseUnlessKept(bool keep)
    {
        if (!keep)
            release();
    }
    // Uploads rows y0..y1 of the store's own memory whole (nothing for a
    // store without memory of its own or without a texture).
    void uploadRows(int32_t y0, int32_t y1);
    // 0x4 when the allocation is the store's size, else 0x44.
    uint32_t textureFlags() const;
    uint32_t textureName() const { return m_texture; }
    uint32_t uploadFormat() const { return m_uploadFormat; }
    int32_t filter() const { return m_filter; }

    // The texture source.
    bool bindTexture(GpuDisplayRenderer*, int unit, int, int filter) override { return bind(unit, filter); }
    void unbindTexture(GpuDisplayRenderer*, int unit) override { unbind(unit); }
    void releaseTexture(GpuDisplayRenderer*, bool keepName) override { releaseUnlessKept(keepName); }
    int32_t width() const override { return LockablePixelStore::width(); }
    int32_t height() const override { return LockablePixelStore::height(); }
    uint32_t textureFormatFlags(GpuDisplayRenderer*) override { return textureFlags(); }
    int32_t textureWidth() const override { return m_textureWidth; }
    int32_t textureHeight() const override { return m_textureHeight; }

    // The resource list: a context loss releases, its return allocates.
    void releaseGpuResources() override { release(); }
    bool restoreOrTest() override { return allocate(); }

protected:
    GLTextureHost& host() const { return m_host; }
    bool hasGpuRenderer() const;
    // Uploads rows y0..y1 of the whole width from the store's own memory.
    void uploadOwnRows(const PixelRect& rect);
    // Uploads 'rect' from tightly packed rows at 'pixels'.
    void uploadRect(const PixelRect& rect, const uint8_t* pixels);
    // Points the pixels at 'buffer' holding 'rect' packed from its start.
    void mapPacked(uint8_t* buffer, const PixelRect& rect);

private:
    GLTextureHost& m_host;
    uint32_t m_texture = 0;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    uint32_t m_uploadFormat;
    int32_t m_filter;
    uint8_t* m_rectBuffer = nullptr;
};

// The screen of the "direct" display context: one CPU buffer for the whole
// store, the locked rectangle packed at its start; the lock and unlock are
// telemetry spans.
class GLScreenTexture final : public GLTexture {
public:
    GLScreenTexture(GLTextureHost& host, int32_t width, int32_t height, int32_t flags);
    ~GLScreenTexture() override;

    bool allocate() override;
    bool release() override;
    bool mapPixels() override;
    void unmapPixels(bool discard) override;
    int32_t byteSize() const override;
    bool hasScreenBuffer() const { return m_screenBuffer != nullptr; }

private:
    void freeScreenBuffer();

    uint8_t* m_screenBuffer = nullptr;
};

} // namespace render
