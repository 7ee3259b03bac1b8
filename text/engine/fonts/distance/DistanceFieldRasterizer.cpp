/*
 * Creates and destroys the rasterizer context in the caller's memory record, and turns glyph
 * outlines into the normalized form that placement, rendering and sampling read. prepareOutline
 * copies what it needs, so the result does not point back into the source outline. It fits the
 * glyph's box into the unit square and keeps the scale and offsets in the header, from which
 * placement works back to pixels.
 */
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/HalfFloat.h"

#include <algorithm>

namespace fontengine::distance {

namespace {
// Far above any glyph; keeps byteSize within 32 bits.
constexpr int32_t kMaxElements = 1 << 24;
} // namespace

DistanceFieldRasterizer* DistanceFieldRasterizer::create(FontEngineContext* memory, void* host)
{
    return memory ? createIn<DistanceFieldRasterizer>(memory, memory, host) : nullptr;
}

void DistanceFieldRasterizer::destroy(DistanceFieldRasterizer* context)
{
    // Frees the context alone; outlines it prepared stay allocated in the memory record.
    if (context)
        destroyIn(context->m_memory, context);
}

void* DistanceFieldRasterizer::hostPointer(const DistanceFieldRasterizer* context)
{
    return context ? context->m_host : nullptr;
}

PreparedGlyphOutline* DistanceFieldRasterizer::prepareOutline(const GlyphOutline* outline)
{
    // A null element array passes when the count is zero, which is how placeOutline obtains just
    // the header.
    if (!outline || outline->elementCount < 0 || outline->elementCount > kMaxElements
        || (outline->elementCount > 0 && !outline->elements))
        return nullptr;
    const uint32_t count = uint32_t(outline->elementCount);
    // Header and elements share one block, so freePrepared needs a single free.
    const uint32_t byteSize = PreparedGlyphOutline::kHeaderSize + 20 * count;
    auto* prepared = static_cast<PreparedGlyphOutline*>(m_memory->allocate(m_memory, byteSize));
    if (!prepared)
        return nullptr;
    // 1. The box, grown by half the stroke for strokes.
    const bool stroked = outline->kind == OutlineKind::Stroked;
    const float half = stroked ? outline->strokeWidth / 2 : 0;
    const float xMin = outline->xMin - half, yMin = outline->yMin - half;
    const float xMax = outline->xMax + half, yMax = outline->yMax + half;
    const float w = xMax - xMin, h = yMax - yMin;
    // 2. The larger side plus 40 %, and its inverse.
    float c = 1.4f * std::max(w, h);
    // An empty box, such as a glyph without marks, would make c zero and its inverse infinite.
    if (w == 0 && h == 0)
        c = 1.4f;
    const float s = 1 / c;
    // 3. Centred in the unit square.
    prepared->magic = PreparedGlyphOutline::kMagic;
    prepared->byteSize = byteSize;
    prepared->headerSize = PreparedGlyphOutline::kHeaderSize;
    prepared->elementCount = count;
    prepared->character = outline->character;
    prepared->scale = s;
    // Scaled like the coordinates, so that placement's division by emScale cancels the
    // normalization.
    prepared->emScale = s * outline->emScale;
    prepared->kind = stroked ? OutlineKind::Stroked : OutlineKind::Filled;
    prepared->strokeWidth = stroked ? s * outline->strokeWidth : 0;
    // The offset is added after scaling. With xMin 0, w 1000 and h 500, c is 1400 and offsetX is
    // 200 / 1400, so x runs from about 0.143 to 0.857.
    prepared->offsetX = s * ((c - w) / 2 - xMin);
    prepared->offsetY = s * ((c - h) / 2 - yMin);
    prepared->xMin = prepared->offsetX + s * xMin;
    prepared->yMin = prepared->offsetY + s * yMin;
    prepared->xMax = prepared->offsetX + s * xMax;
    prepared->yMax = prepared->offsetY + s * yMax;
    // 4. The alignment values and the points.
    for (int k = 0; k < 4; ++k)
        prepared->alignment.values[k] = decodeHalfFloat(outline->alignment.values[k]);
    prepared->alignment.flags = outline->alignment.flags;
    OutlineElement* out = prepared->elements();
    for (uint32_t k = 0; k < count; ++k) {
        const OutlineElement& e = outline->elements[k];
        out[k].type = e.type;
        out[k].x = prepared->offsetX + s * e.x;
        out[k].y = prepared->offsetY + s * e.y;
        // Only quadratics have a control point; other types store zero whatever the source holds.
        out[k].cx = e.type == ElementType::Quadratic ? prepared->offsetX + s * e.cx : 0;
        out[k].cy = e.type == ElementType::Quadratic ? prepared->offsetY + s * e.cy : 0;
    }
    return prepared;
}

void DistanceFieldRasterizer::freePrepared(PreparedGlyphOutline* prepared)
{
    if (prepared)
        m_memory->free(m_memory, prepared);
}

} // namespace fontengine::distance
