#pragma once
// The reader of a static text definition's records (the character data
// after its bounds): the text matrix, the glyph and advance bit counts,
// then records until a zero flags byte. A record's flags say which of font
// and height (0x08), colour (0x04), y (0x02) and x (0x01) it gives; what it
// does not give carries over. Glyph entries are bit fields of the two
// counts, not byte-aligned; a record's entries end on a byte.
//
// Bit counts above 32 are malformed data (begin fails); reads past the end
// of the data answer Truncated or false.

#include "player/loading/parser/StreamParser.h"
#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace coreplayer {

class MovieCharacter;
class SCharacter;

// The values in force for a record's glyphs.
struct TextRun {
    uint16_t fontId = 0;
    // The font definition named by fontId (kind 3), null when none.
    MovieCharacter* font = nullptr;
    bool fontGiven = false;   // this record named a font
    uint32_t colour = 0xff000000u;   // ARGB
    bool colourGiven = false;   // this record gave a colour
    bool hasColour = false;     // some record did
    int32_t x = 0, y = 0;
    int32_t height = 0;
    int32_t glyphCount = 0;   // of this record
};

class TextRecordReader {
public:
    static constexpr int kMaxFieldBits = 32;
    enum class Next { Record, End, Truncated };

    explicit TextRecordReader(const SCharacter& text);
    // Reads the matrix and the bit counts; false when a count exceeds 32
    // or the data ends first.
    bool begin(render::MATRIX& textMatrix);
    // The next record's fields into 'run' (carried values kept).
    Next nextRecord(TextRun& run);
    // One entry of the current record; false past the end of the data.
    bool nextGlyph(uint32_t& glyph, int32_t& advance);
    // Skips what is left of the current record's entries and aligns.
    void endRecord();

private:
    const SCharacter& m_text;
    StreamParser m_parser;
    int m_glyphBits = 0;
    int m_advanceBits = 0;
    bool m_alpha = false;
};

// Tag codes of the font definitions.
inline constexpr uint16_t kTagDefineFont = 10, kTagDefineFont2 = 48, kTagDefineFont3 = 75, kTagDefineFont4 = 91;

// A font of tag 10, 48 or 75, which have glyph outlines.
bool isOutlineFont(const MovieCharacter& font);

// The 16.16 or float glyph matrix of a run: the font's units per em to the
// run's height, the pen position, then 'base'.
void glyphMatrix(const TextRun& run, bool floatForm, render::MATRIX& base, render::MATRIX& out);

} // namespace coreplayer
