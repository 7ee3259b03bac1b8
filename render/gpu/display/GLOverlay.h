#pragma once
// The RGBA overlay of a video plane, double-buffered: the video code draws
// into the back buffer on its own thread and swaps it to the front with the
// rectangles to show; the player thread draws the front buffer's rectangles
// over the plane's frame. Both sides hold the overlay's mutex.

#include "render/bitmaps/core/PixelRect.h"
#include "render/gpu/textures/PlaneProgramSet.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace render {

class GLOverlay {
public:
    struct Buffer {
        uint32_t texture = 0;
        bool textureStale = true;
        bool dataDirty = true;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rowBytes = 0;
        std::unique_ptr<uint8_t[]> pixels;
        size_t allocated = 0;
    };

    GLOverlay() = default;
    ~GLOverlay();
    GLOverlay(const GLOverlay&) = delete;
    GLOverlay& operator=(const GLOverlay&) = delete;

    // The size the next back buffer has.
    void setSize(int32_t width, int32_t height);
    // The back buffer at the wanted size: the address of the rectangle's
    // top-left pixel and the row bytes; null when it cannot be allocated.
    uint8_t* backBuffer(const PixelRect& rectangle, int32_t& rowBytes);
    // Makes the back buffer the front one, showing each source rectangle
    // (its pixels) at the destination rectangle (the plane's pixels).
    void swap(const PixelRect* sources, const PixelRect* destinations, int32_t count);
    // Frees both buffers and forgets the rectangles.
    void clear();
    // Draws the front buffer's rectangles offset by the origin, blended,
    // with red and blue exchanged (the buffers hold the store's BGRA).
    void drawOverlay(int32_t originX, int32_t originY, PlaneProgramSet& programs, const PlaneProgramSet::Projection& projection);
    // The texture names go with the GL context; they are made again.
    void forgetTextures(bool deleteThem);

    int32_t frontIndex() const { return m_front; }
    int32_t rectangleCount() const { return int32_t(m_sources.size()); }
    const Buffer& buffer(int32_t i) const { return m_buffers[i & 1]; }

private:
    Buffer m_buffers[2];
    std::vector<PixelRect> m_sources;
    std::vector<PixelRect> m_destinations;
    int32_t m_front = 0;
    int32_t m_wantedWidth = 0;
    int32_t m_wantedHeight = 0;
    std::mutex m_mutex;
};

} // namespace render
