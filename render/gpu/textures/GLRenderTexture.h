#pragma once
// A GL texture the GPU renderer draws into: besides the uploadable texture
// it owns a render texture that a pooled offscreen target of the display
// context renders into, and it is the drawing interface through which the
// pixel-store operations fill, copy, scroll and read back a store that
// lives on the GPU.
//
// The render texture holds the picture the GL way up: image row r is GL
// row height - 1 - r. A CPU lock hands out the locked rectangle read back
// from it, and the unlock writes the rectangle back, so the store's
// pixels stay one picture whichever side wrote them last.

#include "render/bitmaps/core/GpuCompositing.h"
#include "render/gpu/textures/GLTexture.h"
#include "render/raster/primitives/SRect.h"

#include <array>
#include <memory>
#include <vector>

namespace render {

class GLFramebufferChain;
class SBitmapCore;

namespace gpu {
class GpuDisplayRenderer;
class RenderTargetProvider;
} // namespace gpu

class GLRenderTexture : public GLTexture, public IGPUCompositing {
public:
    GLRenderTexture(GLTextureHost& host, int32_t width, int32_t height, int32_t flags);
    ~GLRenderTexture() override;

    // The store.
    int32_t byteSize() const override { return width() * height() * 4; }
    bool hasContent() const override;
    IGPUCompositing* gpuCompositing() override { return m_excluded ? nullptr : this; }
    bool mapPixels() override;
    void unmapPixels(bool discard) override;
    bool mapsFirstRectOnly() const override { return true; }

    bool allocate() override;
    bool release() override;

    // Binds the surface as the render target: the screen, or a pooled
    // target of that mode flag with the render texture attached. The
    // viewport covers 'rect' (the whole surface when null).
    bool beginRender(const PixelRect* rect, int32_t modeFlag);
    // Resolves the target into the render texture for 'rect' (whole when
    // null) and gives it back to the pool.
    void endRender(const PixelRect* rect);
    bool holdsTarget() const { return m_target != nullptr; }

    // The rectangle (store coordinates) a "direct" context draws into;
    // with a GPU renderer the renderer's own targets hold and this answers
    // at once.
    bool setRenderTarget(int32_t value, const PixelRect* rect) override;
    const PixelRect& targetRect() const { return m_targetRect; }
    bool targetRectExplicit() const { return m_targetExplicit; }
    const std::array<float, 4>& projection() const { return m_projection; }
    int32_t lastTargetValue() const { return m_lastTargetValue; }

    // Reads GL rows y..y+height-1 (GL coordinates, bottom up) into
    // 'destination' first GL row last, red and blue exchanged (store byte
    // order). False, the destination untouched, when the surface cannot
    // be bound.
    bool readPixels(uint8_t* destination, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height) override;
    // Makes the bitmap's bits hold the GPU picture when the GPU side is
    // newer; the bits and the flag stay when the read fails.
    bool readBack(SBitmapCore& bitmap);
    bool gpuNewer() const { return m_gpuNewer; }
    void setGpuNewer(bool on) { m_gpuNewer = on; }
    void clearGpuNewer() { m_gpuNewer = false; }

    // Copies 'rect' (GL coordinates) of the bound surface into the display
    // context's scratch texture at the same place.
    bool copyFromFramebuffer(const PixelRect& rect) override;
    // Fills 'rect' (store coordinates; the whole surface when null) with
    // the premultiplied colour, replacing what was there.
    bool fill(const PixelRect* rect, uint32_t colour);
    // Redraws the rectangle from (x, y) by the signed extents dx, dy
    // (negative extents reach left or up), clipped to the surface, from
    // the surface's pixels 'y' rows up: destination (X, Y) takes the pixel
    // at (X, Y - y).
    bool copyRegion(int32_t x, int32_t y, int32_t dy, int32_t dx) override;
    // Moves the top-left width x height area by (dx, dy); the strips the
    // move exposes keep their pixels.
    bool scroll(int32_t dx, int32_t dy, int32_t width, int32_t height) override;

    // Binds the render texture (or the texture) on unit 0.
    bool bindForDraw();
    void texCoordScale(float& x, float& y) const;
    uint32_t renderTextureName() const { return m_renderTexture; }
    void setCompositingExcluded(bool on) { m_excluded = on; }

    // The texture source samples the render texture.
    bool bindTexture(GpuDisplayRenderer*, int unit, int, int filter) override;

    // The drawing interface.
    bool fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, const void*) override;
    bool addLayer(const void*, int32_t, const void*) override { return false; }
    bool clearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t) override;

protected:
    // What the renderer draws into when a frame starts on this surface;
    // none for a plain render texture.
    virtual gpu::RenderTargetProvider* frameTarget() { return nullptr; }

private:
    // Draws 'destination' (store coordinates) from the picture moved by
    // (shiftX, shiftY): destination (X, Y) takes source (X - shiftX, Y - shiftY).
    bool drawShifted(const PixelRect& destination, int32_t shiftX, int32_t shiftY);
    // A frame on this surface, or, inside the renderer's frame, the
    // surface pushed as its target for the time of one drawing.
    bool beginDraw(gpu::GpuDisplayRenderer& renderer, gpu::RenderTargetProvider& provider, const SRECT& rect);
    void endDraw(gpu::GpuDisplayRenderer& renderer);
    uint32_t attachableTexture() const;
    void returnTarget();

    bool m_gpuNewer = false;
    bool m_nestedDraw = false;
    bool m_excluded = false;
    bool m_targetExplicit = false;
    float m_renderScaleX = 0;
    float m_renderScaleY = 0;
    float m_textureScaleX = 0;
    float m_textureScaleY = 0;
    int32_t m_lastTargetValue = 0;
    int32_t m_targetMode = 0;
    uint32_t m_renderTexture = 0;
    std::unique_ptr<GLFramebufferChain> m_target;
    PixelRect m_targetRect {0, 0, 0, 0};
    std::array<float, 4> m_projection {};
    uint8_t* m_lockBuffer = nullptr;
    // GL-ordered rows on their way in or out (reads and unmaps), kept
    // between calls and grown to the largest rectangle seen.
    std::vector<uint8_t> m_glRows;
};

} // namespace render
