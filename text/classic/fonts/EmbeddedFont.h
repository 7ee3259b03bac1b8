#pragma once
// A movie's embedded font as the text field reads it: the glyph data of a
// DefineFont2/3 tag (offset table, glyph shapes, code table, layout table)
// with every read bounded by the data. A read outside the data is corrupt
// content: the caller aborts the content and measures or draws nothing.

#include <cstdint>

namespace coreplayer {
class MovieCharacter;
struct FontDefinition;
}

namespace coreplayer::text {

class EmbeddedFont {
public:
    static constexpr uint16_t kNoGlyph = 0xFFFF;

    // A font with layout data whose code table offset lies in its data;
    // 'corrupt' is set when the offset does not.
    static bool open(MovieCharacter& font, EmbeddedFont& out, bool& corrupt);

    MovieCharacter& character() const { return *m_character; }
    const FontDefinition& definition() const { return *m_definition; }
    int32_t codeTableOffset() const { return m_codeTable; }
    uint16_t glyphCount() const { return m_glyphCount; }
    int32_t unitsPerEm() const { return m_unitsPerEm; }
    bool smallText() const;
    // Binary search of the code table; kNoGlyph when absent (and for codes
    // above 255 with 8-bit codes). False when the table runs past the data.
    bool findGlyphIndex(uint16_t code, uint16_t& glyph) const;
    // The layout table's ascent and descent (font units); false past the data.
    bool layoutMetrics(uint16_t& ascent, uint16_t& descent) const;
    // The glyph's advance (font units, unsigned); false past the data.
    bool advance(uint16_t glyph, uint16_t& out) const;
    // The glyph shape's offset in the data; false for an offset with the top
    // bit set or beyond the data, or an entry past it.
    bool glyphOffset(uint16_t glyph, int32_t& out) const;
    // The kerning adjustment of a pair, 0 when none.
    int16_t kerning(uint16_t left, uint16_t right) const;
    const uint8_t* data() const { return m_data; }
    int32_t dataLength() const { return m_length; }

private:
    bool read16(int64_t at, uint16_t& out) const;
    int32_t codeWidth() const;

    MovieCharacter* m_character = nullptr;
    const FontDefinition* m_definition = nullptr;
    const uint8_t* m_data = nullptr;
    int32_t m_length = 0;
    uint16_t m_glyphCount = 0;
    int32_t m_codeTable = 0;
    int32_t m_unitsPerEm = 1024;
};

} // namespace coreplayer::text
