/*
 * Reads glyph positions and metrics straight from a font tag's little-endian bytes, building no
 * tables of its own. A successful open comes first: it fixes the data, length, glyph count and
 * code table offset that the other reads start from. The layout table has no stored offset here;
 * its place follows from the code table's offset, the glyph count and the code width. Kerning is
 * the exception, coming from the already parsed definition.
 */
#include "text/classic/fonts/EmbeddedFont.h"

#include "player/display/runner/MovieCharacter.h"
#include "player/display/text/TextRecords.h"

namespace coreplayer::text {

namespace {

constexpr uint8_t kSmallTextFlag = 0x20;
constexpr int32_t kDefineFont3UnitsPerEm = 20480;
constexpr int32_t kUnitsPerEm = 1024;
// Ascent, descent and leading precede the advances.
constexpr int32_t kLayoutHeaderBytes = 6;

}

// False with 'corrupt' clear means the font is of an unsuitable kind or lacks layout data. When
// 'corrupt' is set, 'out' has already been partly filled, so use it only after true.
bool EmbeddedFont::open(MovieCharacter& font, EmbeddedFont& out, bool& corrupt)
{
    corrupt = false;
    const FontDefinition* definition = font.fontDefinitionIfAny();
    if (font.kind != kCharFont || !definition || definition->defineFont4 || font.tagCode == kTagDefineFont4
        || !(definition->fontFlags & FontDefinition::kHasLayout))
        return false;
    out.m_character = &font;
    out.m_definition = definition;
    out.m_data = font.data;
    out.m_length = font.data ? font.dataLength : 0;
    out.m_glyphCount = definition->glyphCount;
    out.m_unitsPerEm = font.tagCode == kTagDefineFont3 ? kDefineFont3UnitsPerEm : kUnitsPerEm;
    // The offset-table entry after the last glyph's is the code table's offset.
    const bool wide = definition->fontFlags & FontDefinition::kWideOffsets;
    // With 100 glyphs and 2-byte entries the wanted entry is at byte 200, so the data must hold at
    // least 202 bytes.
    const int64_t entry = int64_t(out.m_glyphCount) * (wide ? 4 : 2);
    if (!out.m_data || entry + (wide ? 4 : 2) > out.m_length) {
        corrupt = true;
        return false;
    }
    const uint8_t* p = out.m_data + entry;
    // The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
    // not fit a signed int.
    const uint32_t offset = wide ? uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24 : uint32_t(p[0] | p[1] << 8);
    if (offset > uint32_t(out.m_length)) {
        corrupt = true;
        return false;
    }
    out.m_codeTable = int32_t(offset);
    return true;
}

bool EmbeddedFont::smallText() const { return m_definition->fontFlags & kSmallTextFlag; }

int32_t EmbeddedFont::codeWidth() const { return m_definition->fontFlags & FontDefinition::kWideCodes ? 2 : 1; }

// The position is 64-bit so that sums of offsets and counts reach the bounds test without
// wrapping.
bool EmbeddedFont::read16(int64_t at, uint16_t& out) const
{
    if (at < 0 || at + 2 > m_length)
        return false;
    out = uint16_t(m_data[at] | m_data[at + 1] << 8);
    return true;
}

// True only says the table could be read; a missing code also returns true, so callers must
// compare 'glyph' with kNoGlyph. The search relies on codes in ascending order.
bool EmbeddedFont::findGlyphIndex(uint16_t code, uint16_t& glyph) const
{
    glyph = kNoGlyph;
    const int32_t width = codeWidth();
    if (width == 1 && code > 255)
        return true;
    if (int64_t(m_codeTable) + int64_t(m_glyphCount) * width > m_length)
        return false;
    int32_t lo = 0, hi = int32_t(m_glyphCount) - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint8_t* p = m_data + m_codeTable + int64_t(mid) * width;
        const uint16_t key = width == 2 ? uint16_t(p[0] | p[1] << 8) : p[0];
        if (key == code) {
            glyph = uint16_t(mid);
            return true;
        }
        if (code < key)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return true;
}

bool EmbeddedFont::layoutMetrics(uint16_t& ascent, uint16_t& descent) const
{
    const int64_t layout = int64_t(m_codeTable) + int64_t(m_glyphCount) * codeWidth();
    ascent = descent = 0;
    return read16(layout, ascent) && read16(layout + 2, descent);
}

bool EmbeddedFont::advance(uint16_t glyph, uint16_t& out) const
{
    out = 0;
    if (glyph >= m_glyphCount)
        return false;
    // With the code table at 500, 100 glyphs and 2-byte codes, the layout table starts at 700 and
    // glyph 3's advance is at 700 + 6 + 6 = 712.
    const int64_t table = int64_t(m_codeTable) + int64_t(m_glyphCount) * codeWidth() + kLayoutHeaderBytes;
    return read16(table + int64_t(glyph) * 2, out);
}

bool EmbeddedFont::glyphOffset(uint16_t glyph, int32_t& out) const
{
    // Also keeps out the extra last entry of the offset table, which locates the code table and
    // not a shape.
    if (glyph >= m_glyphCount)
        return false;
    const bool wide = m_definition->fontFlags & FontDefinition::kWideOffsets;
    const int64_t at = int64_t(glyph) * (wide ? 4 : 2);
    if (at + (wide ? 4 : 2) > m_length)
        return false;
    const uint8_t* p = m_data + at;
    const uint32_t offset = wide ? uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24 : uint32_t(p[0] | p[1] << 8);
    if (offset & 0x80000000u || offset >= uint32_t(m_length))
        return false;
    out = int32_t(offset);
    return true;
}

// The left glyph fills the key's high half, so order matters: the pair 1, 2 is 0x00010002.
int16_t EmbeddedFont::kerning(uint16_t left, uint16_t right) const
{
    auto it = m_definition->kerning.find(uint32_t(left) << 16 | right);
    return it == m_definition->kerning.end() ? 0 : it->second;
}

} // namespace coreplayer::text
