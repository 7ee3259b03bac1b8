#pragma once
// The font engine's face over a DefineFont4 font's data (a compact, CFF
// outline, font file): the definition's glyph source, made on first use
// and owned by the character. It maps characters to glyphs, gives glyph
// outlines at a size (hinted when asked) and renders coverage bitmaps.
//
// Not thread-safe: its users hold the process globals' critical section
// (the glyph raster context does for every call it makes). The text
// engine's lines take the same font as a face of their own (layoutFace),
// used only under the text engine's lock, so the two never share a face.

#include "player/display/character/SCharacter.h"
#include "text/engine/fonts/scaler/GlyphOutline.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstdint>
#include <vector>

namespace fontengine {
class FontFace;
class FontScaler;
struct FontEngineContext;
struct FontTableSource;
struct GlyphPath;
}

namespace coreplayer {
class MovieCharacter;
}

namespace coreplayer::text {

class CompactFontFace final : public GlyphSource {
public:
    // The face of a DefineFont4 character with font data, made and kept in
    // the character on first use; null for other fonts and for data the
    // engine cannot open.
    static CompactFontFace* of(MovieCharacter& font);
    // Opens the font bytes (not copied: they outlive the face); null when
    // the engine refuses them. 'bold' and 'italic' are the definition's
    // style: a face without that style is emboldened or slanted.
    static CompactFontFace* open(const uint8_t* data, uint32_t length, bool bold, bool italic);
    ~CompactFontFace() override;
    CompactFontFace(const CompactFontFace&) = delete;
    CompactFontFace& operator=(const CompactFontFace&) = delete;

    // GlyphSource: glyph 0 when the character has none; the outline words
    // (1 move, 2 line, 3 quadratic curve) under a 16.16 transform.
    uint32_t glyphForCode(uint32_t code) override;
    bool loadOutline(uint32_t glyph, const render::MATRIX& transform, std::vector<int32_t>& words) override;

    // A point of an outline at 'size' pixels per em, y upwards.
    struct Element {
        int32_t kind;   // 1 move, 2 line, 3 quadratic curve
        double x, y;    // end point
        double cx, cy;  // control point of a curve
    };
    // The glyph's quadratic outline scaled by 'size' pixels per em; hinted
    // at that size when 'hinted'. False when the engine fails.
    bool outline(uint32_t glyph, double size, bool hinted, std::vector<Element>& out);
    // The glyph's coverage bitmap under the 16.16 transform (one byte per
    // pixel, rows downwards); kept in the face's bitmap buffer until the
    // next call. False when the engine fails.
    bool renderBitmap(uint32_t glyph, const fontengine::ScalerMatrix& transform, fontengine::GlyphBitmap& out);
    // The elements renderBitmap converts, kept for the glyph's later
    // bitmaps (the caller frees it with fontengine::GlyphPath::destroy in
    // the C heap's context); null when the engine fails.
    fontengine::GlyphPath* makeGlyphPath(uint32_t glyph, const fontengine::ScalerMatrix& transform);
    // Whether the path serves renderBitmap under the transform, and the
    // bitmap it gives, converted from the path (into the same buffer).
    bool pathServes(const fontengine::GlyphPath& path, const fontengine::ScalerMatrix& transform);
    bool renderBitmap(const fontengine::GlyphPath& path, const fontengine::ScalerMatrix& transform,
        fontengine::GlyphBitmap& out);
    // The glyph programs this face's scaler ran.
    uint64_t glyphsDecoded() const;
    // Unique to this face for the process's life (never reused): the glyph
    // cache keys kept paths by it, and drops them when the face closes.
    uint32_t serial() const { return m_serial; }

    // The engine slants this face's outlines itself (italic asked of a
    // face that is not).
    bool needsSyntheticItalic() const;
    uint32_t glyphCount() const;
    // The hash of the whole font data, keying both glyph caches.
    uint32_t hash() const { return m_hash; }

    // The font as a face for the text engine's paragraphs and lines: its
    // own table source and face over the same bytes, the character as the
    // face's user data (embeddedFontOf finds it again). Made on first use
    // and closed with this face (with the character); null for a face not
    // made from a character, or when the engine refuses the font.
    fontengine::FontFace* layoutFace();
    // The movie font character of a face made by layoutFace (held past
    // its movie's unload by the lines and blocks that use it,
    // RetainedFonts.h); null for any other face (device faces, the
    // fallback face and its engine-backed character, which belongs to no
    // movie).
    static MovieCharacter* embeddedFontOf(const fontengine::FontFace* face);

private:
    CompactFontFace() = default;
    // The bitmap buffer as 'out' when made, else an empty bitmap.
    bool handOut(bool made, fontengine::GlyphBitmap& out) const;

    fontengine::FontEngineContext* m_memory = nullptr;
    fontengine::FontTableSource* m_source = nullptr;
    fontengine::FontFace* m_face = nullptr;
    fontengine::FontScaler* m_scaler = nullptr;
    fontengine::GlyphOutline m_words;
    fontengine::GlyphBitmap m_bitmap;
    uint32_t m_hash = 0;
    uint32_t m_serial = 0;
    MovieCharacter* m_character = nullptr;
    bool m_bold = false, m_italic = false;
    fontengine::FontTableSource* m_layoutSource = nullptr;
    fontengine::FontFace* m_layoutFace = nullptr;
    bool m_layoutFailed = false;
};

} // namespace coreplayer::text
