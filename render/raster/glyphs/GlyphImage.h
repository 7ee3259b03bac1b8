#pragma once
// Glyph images as the glyph cache makes them, and the glyph renderer the
// runs ask for missing images and hand images back to. The text engines
// implement the renderer; the rasteriser only reads images.

#include <atomic>
#include <cstdint>

namespace base { class SpinLock; }

namespace render {

class GlyphImageRun;
struct GlyphRecord;

// Rows bottom-up (array row 0 is the glyph's bottom row), packed. Grey
// pixels are one coverage byte; sub-pixel pixels one word: blue, green and
// red coverage in bits 0-23, and a top byte N != 0 marking this word and
// the N that follow as transparent.
struct GlyphImage {
    static constexpr uint16_t kSubpixel = 1;

    uint16_t kind = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    const int32_t* origin = nullptr;
    const void* pixels = nullptr;
    std::atomic<int32_t> referenceCount { 0 };

    const uint8_t* greyRow(int32_t arrayRow) const
    {
        return static_cast<const uint8_t*>(pixels) + intptr_t(arrayRow) * width;
    }
    const uint32_t* subpixelRow(int32_t arrayRow) const
    {
        return static_cast<const uint32_t*>(pixels) + intptr_t(arrayRow) * width;
    }
};

class GlyphRasterContext {
public:
    virtual ~GlyphRasterContext() = default;
    // Renders (or finds) the record's image; on success writes its bounds
    // and image (one more reference), image state 0 and gamma flag 0, and
    // leaves it without an image otherwise. Called under imageLock() while
    // painting.
    virtual void renderImage(GlyphImageRun& run, GlyphRecord& record) = 0;
    // One reference less; the cache frees the image at 0.
    virtual void releaseImage(GlyphImage* image) = 0;
    // One reference more, for a holder beyond the run (the GPU's quad
    // atlas keeps images between frames), handed back with releaseImage.
    virtual void retainImage(GlyphImage* image) = 0;
    // The process's pixel-store spin lock, which guards glyph-image work.
    virtual base::SpinLock& imageLock() = 0;
    // Once per frame, on the player thread, outside any paint: the player's
    // clock (ms) for the caches' ages; what went unused long enough goes.
    virtual void frameTime(uint32_t playerMs) { (void)playerMs; }
    // Once per frame with frameTime: whether the player's main display
    // renders through a GPU renderer (then rotated glyphs' images are
    // cached too).
    virtual void setMainDisplayOnGpu(bool onGpu) { (void)onGpu; }
};

} // namespace render
