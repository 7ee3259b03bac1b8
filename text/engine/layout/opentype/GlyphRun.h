#pragma once
// GlyphRun: the view of a GlyphBuffer that the OpenType lookups and the
// face's layout services read and change. It adds no state: every value
// lives in the buffer (glyph ids in the entry codes, positioning values in
// font units in the entry's advance and its format's placements and y
// advance, which GlyphBuffer::shape scales afterwards), and every change
// goes through the buffer's own accessors and editing operations, so the
// buffer's invariants hold whatever the lookups do.
//
// The run's error word is the buffer's: the first failure wins, and once it
// is set the buffer refuses structural edits, so the lookups stop growing
// the run.
//
// Ligatures merge into the buffer's edit gap (GlyphBuffer::mergeIntoGap),
// so a ligature costs the glyphs it takes, not the glyphs after it: the
// run's indices are the buffer's glyph indices with the gap left out, and
// the lookup driver closes the gap after each lookup (closeGap). Before a
// filter reads the buffer itself, exposeThrough makes the glyphs it reads
// sit at their own indices.
//
// While the lookup driver walks the run, every glyph id the run is given
// (a substitute, a sequence's, a ligature) is also added to the driver's
// digest of the glyphs the run may hold (keepWrittenGlyphs), so that the
// driver can pass a lookup none of whose glyphs can be there.

#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/opentype/OpenTypeLayout.h"

#include <cstdint>

namespace textlayout {

// The character flag that keeps marks off a glyph: the buffer's control bit
// (bit 29 of the flags word); a control character takes no mark.
constexpr uint32_t kNoMarkAttachment = 1u << 29;

class GlyphRun {
public:
    explicit GlyphRun(GlyphBuffer* buffer) : m_buffer(buffer) {}

    GlyphBuffer* buffer() const { return m_buffer; }
    uint32_t* errorWord() const { return m_buffer->errorWord(); }
    uint32_t error() const { return m_buffer->error(); }
    void setError(uint32_t code) const { m_buffer->setError(code); }
    LayoutHost* engineContext() const { return m_buffer->host(); }

    int32_t glyphCount() const { return m_buffer->liveCount(); }
    uint16_t glyphAt(int32_t i) const { return uint16_t(m_buffer->code(at(i))); }
    void setGlyph(int32_t i, uint16_t glyph) const
    {
        m_buffer->setCode(at(i), glyph);
        noteWritten(glyph);
    }
    // The glyph ids given from now on are added to 'digest' (null: to none).
    void keepWrittenGlyphs(opentype::GlyphDigest* digest) const { m_written = digest; }
    uint32_t characterFlags(int32_t i) const { return m_buffer->entry(at(i)).flags; }
    // The buffer entry of run glyph i (its own index unless the edit gap lies before it).
    int32_t bufferIndex(int32_t i) const { return at(i); }
    uint32_t bidiLevel(int32_t i) const { return m_buffer->flag(at(i), GlyphFlag::ResolvedLevel); }

    // Glyph i becomes glyphs[0..count); the inserted ones copy its record
    // (splitGlyph, with the gap closed first). False, with the error word
    // set, when the run cannot grow.
    bool replaceWithSequence(int32_t i, const uint16_t* glyphs, int32_t count) const;
    // Glyphs first..end-1 become one glyph at first (mergeRange, into the
    // gap while no glyph holds a saved replacement).
    bool replaceRangeWithLigature(int32_t first, int32_t end, uint16_t glyph) const;
    // The listed glyphs (ascending) become one at the first; the unlisted
    // ones between them stay (mergeListed, into the gap likewise).
    bool replaceScatteredWithLigature(const int32_t* positions, int32_t count, uint16_t glyph) const;
    // Glyphs and positions 0..last at their own buffer indices.
    void exposeThrough(int32_t last) const
    {
        if (m_buffer->gapLength() != 0 && m_buffer->gapStart() <= last)
            m_buffer->moveGapTo(last + 1);
    }
    void closeGap() const { m_buffer->closeGap(); }

    int32_t xOffset(int32_t i) const { return m_buffer->format(at(i)).xPlacement; }
    int32_t yOffset(int32_t i) const { return m_buffer->format(at(i)).yPlacement; }
    int32_t xAdvance(int32_t i) const { return m_buffer->advance(at(i)); }
    int32_t yAdvance(int32_t i) const { return m_buffer->format(at(i)).yAdvance; }
    void adjustPosition(int32_t i, int32_t dx, int32_t dy, int32_t dxAdvance, int32_t dyAdvance) const
    {
        m_buffer->addMetricDeltas(at(i), dx, dy, dxAdvance, dyAdvance);
    }
    void setPosition(int32_t i, int32_t x, int32_t y, int32_t xAdvance, int32_t yAdvance) const
    {
        m_buffer->setMetrics(at(i), x, y, xAdvance, yAdvance);
    }

    uint16_t ligatureComponent(int32_t i) const { return m_buffer->format(at(i)).markComponent; }
    void setLigatureComponent(int32_t i, uint16_t value) const
    {
        m_buffer->setComponents(at(i), value, m_buffer->format(at(i)).componentCount);
    }
    uint16_t componentCount(int32_t i) const { return m_buffer->format(at(i)).componentCount; }
    void setComponentCount(int32_t i, uint16_t value) const
    {
        m_buffer->setComponents(at(i), m_buffer->format(at(i)).markComponent, value);
    }

    // The cursive-chain end is the shaping flags' cursive-root bit; being
    // cursively attached is the cursive bit of the position before glyph i.
    bool cursiveChainEnd(int32_t i) const { return m_buffer->shaping(at(i), ShapingFlag::CursiveRoot) != 0; }
    void setCursiveChainEnd(int32_t i, bool on) const { m_buffer->setShaping(at(i), ShapingFlag::CursiveRoot, on); }
    void setCursivelyAttached(int32_t i, bool on) const
    {
        m_buffer->setPositionFlag(at(i), PositionFlag::CursiveAttached, on);
    }

    // One step of cursive attachment: glyph i's exit anchor meets glyph j's
    // entry anchor (j > i). Advance mode moves advances (cursive lookups,
    // with keepFirst from the lookup's right-to-left bit); offset mode moves
    // glyph j's offsets (mark attachment).
    void applyCursiveAttachment(int32_t i, int32_t exitX, int32_t exitY, int32_t j, int32_t entryX, int32_t entryY,
                                bool advanceMode, bool keepFirst) const;

private:
    // positions null: the range first..first+count-1.
    bool mergeLigature(const int32_t* positions, int32_t first, int32_t count, uint16_t glyph) const;
    // The buffer entry (or position) of run index i.
    int32_t at(int32_t i) const { return m_buffer->slot(i); }
    void noteWritten(uint16_t glyph) const
    {
        if (m_written)
            m_written->add(glyph);
    }

    GlyphBuffer* m_buffer;
    mutable opentype::GlyphDigest* m_written = nullptr;
};

} // namespace textlayout
