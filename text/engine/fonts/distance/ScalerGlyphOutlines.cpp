/*
 * Turns a face's glyphs into the float outlines the distance-field rasterizer takes, and runs one
 * glyph through the whole path to an image. The lookups by character, the static callbacks and
 * drawDistanceGlyph all end in outlineOfGlyph, which unpacks the scaler's stream of 16.16 words
 * into a single block. The wrapper owns its scaler but only borrows the face, so the face has to
 * outlive it.
 */
#include "text/engine/fonts/distance/ScalerGlyphOutlines.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/GlyphImage.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"

#include <cstring>
#include <new>

namespace fontengine::distance {

ScalerGlyphOutlines* ScalerGlyphOutlines::create(FontEngineContext* memory, uint32_t* error, FontFace* face)
{
    FontScaler* scaler = FontScaler::create(memory, error, face, memory, 1, 0);
    if (!scaler)
        return nullptr;
    scaler->setOutlineMode(error, uint32_t(OutlineMode::Quadratics));
    auto* outlines = createIn<ScalerGlyphOutlines>(memory, memory, face, scaler);
    // Until the wrapper exists nothing else owns the scaler, so a failed allocation has to destroy
    // it here.
    if (!outlines)
        FontScaler::destroy(scaler);
    return outlines;
}

void ScalerGlyphOutlines::destroy(ScalerGlyphOutlines* outlines)
{
    if (!outlines)
        return;
    FontScaler::destroy(outlines->m_scaler);
    destroyIn(outlines->m_memory, outlines);
}

GlyphOutline* ScalerGlyphOutlines::outlineOfGlyph(uint32_t* error, uint32_t glyph, int32_t character)
{
    constexpr int32_t one = 65536;
    // The 16.16 scale is 1000 * 65536 = 65,536,000, which fits int32_t; a kEmScale above 32767
    // would overflow it.
    ScalerMatrix matrix{kEmScale * one, 0, 0, kEmScale * one, 0, 0};
    fontengine::GlyphOutline words;
    bool ok = m_scaler->getGlyphOutline(error, glyph, matrix, words);
    // This counts elements, not words: a quadratic is one element but takes five words, its kind
    // and four coordinates.
    uint32_t count = ok ? words.moveCount + words.lineCount + words.quadCount + words.cubicCount : 0;
    GlyphOutline* out = nullptr;
    if (ok) {
        void* block = m_memory->allocate(m_memory, sizeof(GlyphOutline) + sizeof(OutlineElement) * size_t(count));
        if (block) {
            out = new (block) GlyphOutline;
            auto* elements = reinterpret_cast<OutlineElement*>(out + 1);
            const float unit = 1.0f / one;
            uint32_t n = 0;
            // The test on n keeps the writes inside the block even if the stream holds more
            // elements than the counts announced.
            for (uint32_t i = 0; i < words.wordCount && n < count;) {
                const uint32_t kind = words.words[i++];
                // The cast to signed comes before the conversion to float, so 0xFFFF8000 becomes
                // -32768 and then -0.5 rather than a huge positive number.
                auto at = [&](uint32_t k) { return float(int32_t(words.words[i + k])) * unit; };
                OutlineElement e{};
                if (kind == 1 || kind == 2) {
                    e = {kind == 1 ? ElementType::Move : ElementType::Line, at(0), at(1), 0, 0};
                    i += 2;
                } else if (kind == 3) {
                    // The stream gives the control point first, while an element holds its end
                    // point first, hence the swapped pairs.
                    e = {ElementType::Quadratic, at(2), at(3), at(0), at(1)};
                    i += 4;
                } else {  // cubics do not occur in the quadratic mode; keep the end point
                    e = {ElementType::Line, at(4), at(5), 0, 0};
                    i += 6;
                }
                elements[n++] = e;
            }
            out->kind = OutlineKind::Filled;
            out->xMin = float(words.xMin) * unit;
            out->yMin = float(words.yMin) * unit;
            out->xMax = float(words.xMax) * unit;
            out->yMax = float(words.yMax) * unit;
            out->emScale = float(kEmScale);
            out->character = character;
            out->elementCount = int32_t(n);
            out->elements = elements;
        }
    }
    // The outline holds converted copies and no pointer into the words, so they are freed here
    // whether or not it was built.
    m_memory->free(m_memory, words.words);
    return out;
}

GlyphOutline* ScalerGlyphOutlines::outlineOfCharacter(uint32_t* error, int32_t character)
{
    // Glyph 0 counts as unmapped, so the missing-glyph shape can be had only through
    // outlineOfGlyph.
    uint16_t glyph = m_face->glyphForChar(error, uint32_t(character));
    return glyph ? outlineOfGlyph(error, glyph, character) : nullptr;
}

void ScalerGlyphOutlines::freeOutline(GlyphOutline* outline)
{
    if (outline)
        m_memory->free(m_memory, outline);
}

int32_t ScalerGlyphOutlines::characterOfGlyph(uint32_t glyph)
{
    // Lookup failures stay in this local word and end as 0, the same answer as for an unmapped
    // glyph. An unmapped glyph costs the full scan of 65535 characters.
    uint32_t error = 0;
    for (uint32_t c = 1; c < 0x10000 && glyph != 0; ++c)
        if (m_face->glyphForChar(&error, c) == glyph)
            return int32_t(c);
    return 0;
}

GlyphOutline* ScalerGlyphOutlines::fetchGlyph(void* outlines, int32_t character)
{
    // The callback has no error parameter, so a scaler failure reaches the analysis only as null.
    uint32_t error = 0;
    return static_cast<ScalerGlyphOutlines*>(outlines)->outlineOfCharacter(&error, character);
}

void ScalerGlyphOutlines::releaseGlyph(void* outlines, GlyphOutline* outline)
{
    static_cast<ScalerGlyphOutlines*>(outlines)->freeOutline(outline);
}

bool drawDistanceGlyph(DistanceFieldRasterizer* rasterizer, ScalerGlyphOutlines* outlines, FontAlignmentZones* zones,
                       uint32_t glyph, const PlacementRequest& request, DistanceGlyph& out, uint32_t* error)
{
    // Clearing first makes out.image null on the early returns; an image left from an earlier call
    // must already have been destroyed by the caller.
    out = {};
    GlyphOutline* outline = outlines->outlineOfGlyph(error, glyph, outlines->characterOfGlyph(glyph));
    if (!outline)
        return false;
    if (zones)
        rasterizer->analyzeGlyph(zones, outline);
    PreparedGlyphOutline* prepared = rasterizer->prepareOutline(outline);
    // Analysis and preparation are the last users of the outline; placement and rendering work
    // from the prepared form alone.
    outlines->freeOutline(outline);
    if (!prepared)
        return false;
    rasterizer->placeGlyph(prepared, request, out.parameters, out.placement, out.scales, &out.record, false);
    const uint16_t w = out.placement.width, h = out.placement.height;
    // A box 1023 pixels wide passes and one of 1024 does not. The placement results in 'out' stay
    // filled even when no image is made.
    if (w > 0 && h > 0 && w < 1024 && h < 1024) {
        const uint16_t format = request.subPixelMode == kSubPixelGrey ? GlyphImage::kCoverage : GlyphImage::kArgb;
        out.image = GlyphImage::create(rasterizer->memory(), format, w, h, kPlacementRecordWords);
        if (out.image) {
            rasterizer->render(prepared, out.parameters, out.image);
            std::memcpy(out.image->extra, &out.record, sizeof(PlacementRecord));
        }
    }
    rasterizer->freePrepared(prepared);
    return out.image != nullptr;
}

} // namespace fontengine::distance
