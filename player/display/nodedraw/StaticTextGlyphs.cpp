/*
 * Walks a static text's records and reports colours and drawable glyphs to a StaticTextSteps.
 * walkStaticText reads the text's matrix first, then takes each record's header followed by its
 * glyphs; glyphSpan finds a glyph's outline and glyphDevice builds its matrix. The pen restarts at
 * each record's x, while the glyph position runs on through the whole text.
 */
#include "player/display/nodedraw/StaticTextGlyphs.h"

#include "player/display/runner/MovieCharacter.h"
#include "player/display/text/TextRecords.h"

namespace coreplayer {

namespace {

// The glyph's shape: its offset from the font's table; false when the
// offset is invalid.
bool glyphSpan(MovieCharacter& font, uint32_t glyph, int32_t& start, int32_t& end)
{
    const FontDefinition& f = font.fontDefinition();
    const bool wide = font.tagCode != kTagDefineFont && (f.fontFlags & FontDefinition::kWideOffsets);
    const int32_t entry = wide ? 4 : 2;
    const int64_t at = int64_t(glyph) * entry;
    // With wide offsets glyph 3 takes bytes 12 to 15, so the data must hold at least 16. The
    // 64-bit product cannot wrap for a large glyph number.
    if (at + entry > font.dataLength)
        return false;
    const uint8_t* p = font.data + at;
    const uint32_t offset = wide ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                 : uint32_t(p[0]) | uint32_t(p[1]) << 8;
    if (offset & 0x80000000u || int64_t(offset) >= font.dataLength)
        return false;
    start = int32_t(offset);
    // The next table entry is not consulted, so this is an upper bound and not the glyph's own
    // length.
    end = font.dataLength;
    return true;
}

// Em square to twips at the run's height, at the pen, through the text's
// matrix and the node's.
render::MATRIX glyphDevice(const MovieCharacter& font, int32_t height, int32_t x, int32_t y, const render::MATRIX& text,
    const render::MATRIX& node)
{
    const double units = font.tagCode == kTagDefineFont3 ? 20480.0 : 1024.0;
    // Height 240 with 1024 units gives 0.234375, so a full em becomes 240 twips.
    const double scale = double(height) / units;
    render::MATRIX em, local, device;
    render::MATRIX::setIdentity(em, true);
    render::MATRIX::set(em, scale, 0, 0, scale, x, y);
    render::MATRIX textMatrix = text, nodeMatrix = node;
    // The order matters: em square to text space first, then through the text's matrix, then the
    // node's.
    render::MATRIX::concat(em, textMatrix, local);
    render::MATRIX::concat(local, nodeMatrix, device);
    return device;
}

} // namespace

bool walkStaticText(const SCharacter& c, const render::MATRIX& node, StaticTextSteps& steps)
{
    if (!c.data || c.dataLength <= 0)
        return true;
    TextRecordReader reader(c);
    render::MATRIX text;
    if (!reader.begin(text))
        return false;
    StaticTextGlyph g;
    MovieCharacter* font = nullptr;
    TextRun record;
    int32_t x = 0;
    for (;;) {
        switch (reader.nextRecord(record)) {
        case TextRecordReader::Next::End:
            return true;
        case TextRecordReader::Next::Truncated:
            return false;
        case TextRecordReader::Next::Record:
            break;
        }
        // A missing font or one without outlines leaves the run without glyphs.
        font = record.font && isOutlineFont(*record.font) ? record.font : nullptr;
        // The colour is passed on even when the run's font cannot be drawn, because later records
        // may give none and keep using it.
        if (record.colourGiven && !steps.colour(record.colour))
            return true;
        x = record.x;
        for (int32_t i = 0; i < record.glyphCount; ++i) {
            uint32_t glyph = 0;
            int32_t advance = 0;
            // Glyphs are read even without a usable font, which keeps the reader in step with the
            // record.
            if (!reader.nextGlyph(glyph, advance))
                return false;
            if (font && glyph < font->fontDefinition().glyphCount) {
                g.font = font;
                g.index = glyph;
                if (!glyphSpan(*font, glyph, g.start, g.end))
                    return false;
                g.device = glyphDevice(*font, record.height, x, record.y, text, node);
                if (!steps.glyph(g))
                    return false;
            }
            // Skipped glyphs move the pen too: from x 40, advances of 100 and 120 put the next
            // pens at 140 and 260.
            x += advance;
            ++g.position;
        }
        reader.endRecord();
    }
}

} // namespace coreplayer
