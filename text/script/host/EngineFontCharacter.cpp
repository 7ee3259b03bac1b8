/*
 * Lets the player's font code take glyphs and outlines from a text engine face.
 * makeEngineFontCharacter wraps a new glyph source in a runtime font character, which then asks it
 * for glyph numbers and outline words. The scaler and the outline buffer are made on demand in the
 * context's memory and reused between glyphs, so the context and the face must outlive the source.
 */
#include "text/script/host/EngineFontCharacter.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"

namespace coreplayer::textengine {

EngineGlyphSource::EngineGlyphSource(fontengine::FontEngineContext* context, fontengine::FontFace* face)
    : m_context(context)
    , m_face(face)
{
}

EngineGlyphSource::~EngineGlyphSource()
{
    fontengine::FontScaler::destroy(m_scaler);
    m_context->free(m_context, m_outline.words);
}

uint32_t EngineGlyphSource::glyphForCode(uint32_t code)
{
    uint32_t error = 0;
    const uint16_t glyph = m_face ? m_face->glyphForChar(&error, code) : 0;
    return error ? 0 : glyph;
}

bool EngineGlyphSource::loadOutline(uint32_t glyph, const render::MATRIX& transform, std::vector<int32_t>& words)
{
    words.clear();
    if (!m_face || m_scalerFailed)
        return false;
    uint32_t error = 0;
    if (!m_scaler) {
        m_scaler = fontengine::FontScaler::create(m_context, &error, m_face, m_context,
                                                  uint32_t(fontengine::RenderMode::Gray), 0);
        if (m_scaler)
            m_scaler->setOutlineMode(&error, uint32_t(fontengine::OutlineMode::Quadratics));
        // An error from setOutlineMode also lands here, so a scaler without its outline mode is
        // never kept. The failure is remembered, and later calls return false without another try.
        if (error || !m_scaler) {
            fontengine::FontScaler::destroy(m_scaler);
            m_scaler = nullptr;
            m_scalerFailed = true;
            return false;
        }
    }
    // toFixed converts in place, hence the copy. The translation is left out: the matrix ends in
    // 0, 0.
    render::MATRIX m = transform;
    render::MATRIX::toFixed(m);
    const fontengine::ScalerMatrix matrix { m.fx.a, m.fx.b, m.fx.c, m.fx.d, 0, 0 };
    if (!m_scaler->getGlyphOutline(&error, glyph, matrix, m_outline) || error)
        return false;
    // Copied out, since the next glyph reuses m_outline.
    words.assign(m_outline.words, m_outline.words + m_outline.wordCount);
    return true;
}

SCharacter* makeEngineFontCharacter(fontengine::FontEngineContext* context, fontengine::FontFace* face)
{
    SCharacter* character = SCharacter::initRuntimeFont(nullptr, new EngineGlyphSource(context, face));
    character->font().ownsFace = true;
    return character;
}

} // namespace coreplayer::textengine
