/*
 * Turns one embedded glyph at a time into shape records and adds their edges to the node. The two
 * steps share m_records, so draw must follow the shape call for the same glyph and come before the
 * next one.
 */
#include "text/script/EmbeddedGlyphs.h"

#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/nodedraw/StaticTextEdges.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "text/compact/CompactFontFace.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/script/EngineLine.h"
#include "text/script/GlyphShapeRecords.h"

namespace coreplayer::textengine {

namespace {

// Engine units (1/2048 pixel) to 16.16 pixels.
constexpr int32_t kFixedPerUnit = 32;
// The synthetic italic's slant: x grows by 0.2 of the height above the baseline.
constexpr int64_t kSlantFifths = 1;

// Line units to twips, rounded half up: v / 2048 * 20 + 0.5, floored.
int32_t unitsToTwips(int64_t units) { return int32_t((units * 20 + 1024) >> 11); }

} // namespace

bool isEmbeddedFace(const fontengine::FontFace* face) { return text::CompactFontFace::embeddedFontOf(face) != nullptr; }

fontengine::ScalerMatrix EmbeddedGlyphs::matrixOf(const EngineGlyph& g)
{
    // A size of 24576 line units is 12 pixels, and times 32 it is 786432, which is 12 in 16.16.
    // The product is taken in 64 bits before narrowing.
    const int32_t size = int32_t(int64_t(g.size) * kFixedPerUnit);
    fontengine::ScalerMatrix matrix { size, 0, 0, -size, 0, 0 };
    if (g.face->syntheticItalic())
        matrix.c = int32_t(int64_t(size) * kSlantFifths / 5);
    return matrix;
}

bool EmbeddedGlyphs::shape(const EngineGlyph& g, const uint32_t* words, uint32_t count)
{
    if (count == 0)
        return false;
    return glyphShapeRecords(words, count, g.rotation, m_records);
}

bool EmbeddedGlyphs::draw(const EngineGlyph& g, render::RColor* source)
{
    render::MATRIX place, device;
    render::MATRIX::setIdentity(place, true);
    // y is negated before rounding, so halves round towards larger device y; 2048 units give
    // (40960 + 1024) >> 11 = 20 twips.
    render::MATRIX::set(place, 1, 0, 0, 1, unitsToTwips(g.position.x), unitsToTwips(-int64_t(g.position.y)));
    render::MATRIX node = m_request.state->matrix;
    render::MATRIX::concat(place, node, device);
    MovieCharacter* font = text::CompactFontFace::embeddedFontOf(g.face);
    // The player passed on is the owner of the font's character, which need not be the player of
    // the node being drawn.
    return addGlyphShapeEdges(m_request, m_out, dynamic_cast<ScriptPlayer*>(font->owner), m_records.data(), 0,
                              int32_t(m_records.size()), device, source);
}

} // namespace coreplayer::textengine
