/*
 * Decodes the records of a static text and builds the matrix that places a run's glyphs. One
 * parser position serves all calls, so they must follow the data: begin once, then for each record
 * nextRecord, glyphCount times nextGlyph, and endRecord. The caller passes the same TextRun
 * throughout, as it holds the values that carry over.
 */
#include "player/display/text/TextRecords.h"

#include "player/display/runner/MovieCharacter.h"
#include "player/display/timeline/NodeTimeline.h"

namespace coreplayer {

namespace {

constexpr uint16_t kDefineText2 = 33;
constexpr uint8_t kHasFont = 0x08, kHasColour = 0x04, kHasY = 0x02, kHasX = 0x01;

}

bool isOutlineFont(const MovieCharacter& font)
{
    return font.kind == kCharFont
        && (font.tagCode == kTagDefineFont || font.tagCode == kTagDefineFont2 || font.tagCode == kTagDefineFont3);
}

TextRecordReader::TextRecordReader(const SCharacter& text) : m_text(text)
{
    // Null data is attached with length 0, so begin reports failure.
    m_parser.attach(text.data, 0, text.data ? text.dataLength : 0);
    m_parser.setEnd(text.data ? text.dataLength : 0);
    m_alpha = text.tagCode == kDefineText2;
}

bool TextRecordReader::begin(render::MATRIX& textMatrix)
{
    m_parser.getMatrix(textMatrix);
    m_glyphBits = m_parser.getByte();
    m_advanceBits = m_parser.getByte();
    return !m_parser.underrun() && m_glyphBits <= kMaxFieldBits && m_advanceBits <= kMaxFieldBits;
}

TextRecordReader::Next TextRecordReader::nextRecord(TextRun& run)
{
    const uint8_t flags = m_parser.getByte();
    if (m_parser.underrun())
        return Next::Truncated;
    if (flags == 0)
        return Next::End;
    run.fontGiven = (flags & kHasFont) != 0;
    if (run.fontGiven) {
        run.fontId = m_parser.getWord();
        NodeTimeline* owner = m_text.owner;
        auto* font = owner ? dynamic_cast<MovieCharacter*>(owner->findCharacter(run.fontId)) : nullptr;
        // An unknown id, or one that names no font, replaces the carried font with null.
        run.font = font && font->kind == kCharFont ? font : nullptr;
    }
    run.colourGiven = (flags & kHasColour) != 0;
    run.hasColour = run.hasColour || run.colourGiven;
    if (run.colourGiven) {
        const uint32_t red = m_parser.getByte(), green = m_parser.getByte(), blue = m_parser.getByte();
        // Only the tag 33 form stores an alpha byte; otherwise the colour is opaque.
        const uint32_t alpha = m_alpha ? m_parser.getByte() : 255;
        run.colour = alpha << 24 | red << 16 | green << 8 | blue;
    }
    if (flags & kHasX)
        run.x = int16_t(m_parser.getWord());
    if (flags & kHasY)
        run.y = int16_t(m_parser.getWord());
    // The height comes after x and y in the data although it shares the font's flag, so these
    // reads must keep their order.
    if (run.fontGiven)
        run.height = m_parser.getWord();
    run.glyphCount = m_parser.getByte();
    // The glyph entries start on a fresh byte.
    m_parser.initBits();
    return m_parser.underrun() ? Next::Truncated : Next::Record;
}

bool TextRecordReader::nextGlyph(uint32_t& glyph, int32_t& advance)
{
    glyph = m_parser.getUBits(m_glyphBits);
    advance = m_parser.getSBits(m_advanceBits);
    return !m_parser.underrun();
}

void TextRecordReader::endRecord()
{
    // Bytes the bit reader took ahead go back.
    m_parser.rewindBufferedBytes();
    m_parser.initBits();
}

void glyphMatrix(const TextRun& run, bool floatForm, render::MATRIX& base, render::MATRIX& out)
{
    const int64_t units = run.font && run.font->tagCode == kTagDefineFont3 ? 20480 : 1024;
    render::MATRIX glyph;
    if (floatForm) {
        render::MATRIX::setScaleFloat(float(run.height) * (1.0f / float(units)), float(run.height) * (1.0f / float(units)), glyph);
    } else {
        // In 16.16 form a height of 240 over 1024 units gives 15360, about 0.234. The product is
        // formed in 64 bits.
        const int32_t scale = int32_t(int64_t(run.height) * 65536 / units);
        render::MATRIX::setScaleFixed(scale, scale, glyph);
    }
    glyph.tx = run.x;
    glyph.ty = run.y;
    render::MATRIX::concat(glyph, base, out);
}

} // namespace coreplayer
