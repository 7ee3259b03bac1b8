#pragma once
// A player font character (kind 3, marked 91, 16-bit codes) over a face of
// the text engine, so that the classic text's glyph code and the glyph
// renderer take an engine face as they take an embedded font: glyphs by
// character code, and outlines through a scaler of the face.
//
// The character owns its glyph source (freed with the character's data);
// the face stays the engine's. Used with the engine lock held, as every
// use of an engine face is.

#include "player/display/character/SCharacter.h"
#include "text/engine/fonts/scaler/GlyphOutline.h"

#include <cstdint>
#include <vector>

namespace fontengine {
class FontFace;
class FontScaler;
struct FontEngineContext;
}

namespace coreplayer::textengine {

class EngineGlyphSource final : public GlyphSource {
public:
    EngineGlyphSource(fontengine::FontEngineContext* context, fontengine::FontFace* face);
    ~EngineGlyphSource() override;
    EngineGlyphSource(const EngineGlyphSource&) = delete;
    EngineGlyphSource& operator=(const EngineGlyphSource&) = delete;

    fontengine::FontFace* face() const { return m_face; }

    // Glyph 0 when the face has none for the code (or the lookup fails).
    uint32_t glyphForCode(uint32_t code) override;
    // The outline words (1 move, 2 line, 3 quadratic curve, 16.16 points)
    // under the 16.16 transform; false when the scaler cannot be made or
    // fails on the glyph.
    bool loadOutline(uint32_t glyph, const render::MATRIX& transform, std::vector<int32_t>& words) override;

private:
    fontengine::FontEngineContext* m_context;
    fontengine::FontFace* m_face;
    fontengine::FontScaler* m_scaler = nullptr;   // made on the first outline
    fontengine::GlyphOutline m_outline;            // its words, grown in the context's memory
    bool m_scalerFailed = false;
};

// A new engine-backed font character over 'face' (not owned); delete it
// after SCharacter::freeData.
SCharacter* makeEngineFontCharacter(fontengine::FontEngineContext* context, fontengine::FontFace* face);

} // namespace coreplayer::textengine
