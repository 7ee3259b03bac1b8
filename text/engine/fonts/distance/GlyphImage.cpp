/*
 * Builds a glyph image as one zeroed block, with extra and pixels pointing into that same block,
 * so a single free releases everything and both pointers die with the header.
 */
#include "text/engine/fonts/distance/GlyphImage.h"

#include "text/engine/fonts/core/FontEngineContext.h"

namespace fontengine::distance {

size_t GlyphImage::allocationSize(uint16_t format, uint16_t width, uint16_t height, uint16_t extraCount)
{
    // Widening to size_t first keeps the products out of int arithmetic; 10 x 5 ARGB with 12 extra
    // words takes the header + 48 + 200 bytes.
    return sizeof(GlyphImage) + 4 * size_t(extraCount) + size_t(format ? 4 : 1) * width * height;
}

GlyphImage* GlyphImage::create(FontEngineContext* context, uint16_t format, uint16_t width, uint16_t height,
                               uint16_t extraCount)
{
    if (format > kArgb)
        return nullptr;
    auto* block = static_cast<uint8_t*>(allocateZeroed(context, allocationSize(format, width, height, extraCount)));
    if (!block)
        return nullptr;
    auto* image = reinterpret_cast<GlyphImage*>(block);
    image->format = format;
    image->width = width;
    image->height = height;
    image->extraCount = extraCount;
    image->extra = extraCount ? reinterpret_cast<uint32_t*>(block + sizeof(GlyphImage)) : nullptr;
    // This offset must agree with the sum in allocationSize.
    image->pixels = block + sizeof(GlyphImage) + 4 * size_t(extraCount);
    image->refcount = 0;
    return image;
}

void GlyphImage::destroy(FontEngineContext* context, GlyphImage* image)
{
    if (image)
        context->free(context, image);
}

} // namespace fontengine::distance
