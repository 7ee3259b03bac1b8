#pragma once
// A rendered glyph: one allocation holding this header, then the extra
// words, then the pixels (rows of width pixels, top row first, no
// padding). Format 0 has a coverage byte a pixel, format 1 a 32-bit ARGB
// word a pixel (sub-pixel images). The glyph code makes images with 12
// extra words, which receive the placement record. 'refcount' counts the
// references users of the image cache hold.

#include <cstddef>
#include <cstdint>

namespace fontengine {
struct FontEngineContext;
}

namespace fontengine::distance {

struct GlyphImage {
    uint16_t format;
    uint16_t width, height;
    uint16_t extraCount;
    uint32_t* extra;  // null when extraCount is 0
    uint8_t* pixels;
    int32_t refcount;

    static constexpr uint16_t kCoverage = 0;
    static constexpr uint16_t kArgb = 1;

    // Pixels of zero, refcount 0; null for a format above 1 or no memory.
    static GlyphImage* create(FontEngineContext* context, uint16_t format, uint16_t width, uint16_t height,
                              uint16_t extraCount);
    // Null does nothing.
    static void destroy(FontEngineContext* context, GlyphImage* image);

    // Header + 4 x extraCount + (format ? 4 : 1) x width x height.
    static size_t allocationSize(uint16_t format, uint16_t width, uint16_t height, uint16_t extraCount);
    size_t allocationSize() const { return allocationSize(format, width, height, extraCount); }
    size_t pixelBytes() const { return size_t(format ? 4 : 1) * width * height; }
    uint32_t argbAt(int32_t x, int32_t y) const
    {
        return reinterpret_cast<const uint32_t*>(pixels)[size_t(y) * width + size_t(x)];
    }
};

} // namespace fontengine::distance
