#include "text/engine/layout/opentype/GlyphRun.h"

namespace textlayout {

namespace {

// Glyph ids as the buffer's 32-bit codes: up to 64 on the stack, more from
// the host.
class CodeList {
public:
    CodeList(LayoutHost* host, const uint16_t* glyphs, int32_t count) : m_host(host)
    {
        m_codes = count <= int32_t(sizeof m_local / sizeof m_local[0])
            ? m_local
            : static_cast<uint32_t*>(host->allocate(host, size_t(count) * sizeof(uint32_t)));
        if (m_codes)
            for (int32_t k = 0; k < count; ++k)
                m_codes[k] = glyphs[k];
    }
    ~CodeList()
    {
        if (m_codes && m_codes != m_local)
            m_host->free(m_host, m_codes);
    }
    CodeList(const CodeList&) = delete;
    CodeList& operator=(const CodeList&) = delete;
    const uint32_t* codes() const { return m_codes; }

private:
    LayoutHost* m_host;
    uint32_t m_local[64];
    uint32_t* m_codes;
};

constexpr uint32_t kSequenceNoMemory = layoutErrorCode(1, LayoutModule::OpenType, LayoutErrorKind::OutOfMemory);

} // namespace

bool GlyphRun::replaceWithSequence(int32_t i, const uint16_t* glyphs, int32_t count) const
{
    if (m_buffer->error())
        return false;
    m_buffer->closeGap();
    const int32_t before = m_buffer->count();
    for (int32_t k = 0; k < count; ++k)
        noteWritten(glyphs[k]);
    CodeList list(m_buffer->host(), glyphs, count);
    if (!list.codes()) {
        setError(kSequenceNoMemory);
        return false;
    }
    m_buffer->splitGlyph(i, list.codes(), count);
    if (m_buffer->count() != before + count - 1)
        return false;
    // The inserted glyphs start with no positioning of their own.
    for (int32_t k = 1; k < count; ++k)
        m_buffer->setMetrics(i + k, 0, 0, 0, 0);
    return true;
}

bool GlyphRun::mergeLigature(const int32_t* positions, int32_t first, int32_t count, uint16_t glyph) const
{
    const int32_t before = glyphCount();
    noteWritten(glyph);
    if (!m_buffer->mergeIntoGap(positions, first, count, glyph) && !m_buffer->error()) {
        m_buffer->closeGap();
        if (positions)
            m_buffer->mergeListed(positions, count, glyph);
        else
            m_buffer->mergeRange(first, first + count, glyph);
    }
    return glyphCount() == before - (count - 1);
}

bool GlyphRun::replaceRangeWithLigature(int32_t first, int32_t end, uint16_t glyph) const
{
    return mergeLigature(nullptr, first, end - first, glyph);
}

bool GlyphRun::replaceScatteredWithLigature(const int32_t* positions, int32_t count, uint16_t glyph) const
{
    if (!positions || count < 1) {
        setError(errors::kEditArguments);
        return false;
    }
    return mergeLigature(positions, positions[0], count, glyph);
}

void GlyphRun::applyCursiveAttachment(int32_t i, int32_t exitX, int32_t exitY, int32_t j, int32_t entryX,
                                      int32_t entryY, bool advanceMode, bool keepFirst) const
{
    const int32_t n = glyphCount();
    if (i < 0 || j <= i || j >= n)
        return;
    const bool rtl = bidiLevel(i) & 1;
    if (advanceMode) {
        // x: the exit meets the entry by moving the advance between them.
        if (!rtl) {
            setPosition(i, xOffset(i), yOffset(i), xOffset(i) + exitX, yAdvance(i));
            setPosition(j, -entryX, yOffset(j), xAdvance(j) - (entryX + xOffset(j)), yAdvance(j));
        } else {
            setPosition(i, -exitX, yOffset(i), xAdvance(i) - (xOffset(i) + exitX), yAdvance(i));
            setPosition(j, xOffset(j), yOffset(j), xOffset(j) + entryX, yAdvance(j));
        }
        // y: glyph j sits exitY - entryY above glyph i. The rise is kept as
        // a y advance where the chain walk of GlyphBuffer::shape adds it
        // between i and j: on the glyph before j at an even level, on j at
        // an odd one, and negated when the chain's root is its last glyph
        // (the walk then runs backward). The glyphs between i and j (marks
        // the lookup skipped) thereby move with i.
        const int32_t rise = keepFirst ? entryY - exitY : exitY - entryY;
        const int32_t holder = rtl ? j : j - 1;
        setPosition(holder, xOffset(holder), yOffset(holder), xAdvance(holder), yAdvance(holder) + rise);
        setCursiveChainEnd(keepFirst ? i : j, false);
        for (int32_t k = i + 1; k <= j; ++k)
            setCursivelyAttached(k, true);
        return;
    }
    int64_t dx = int64_t(exitX) - entryX + xOffset(i) - xOffset(j);
    int64_t dy = int64_t(exitY) - entryY + yOffset(i) - yOffset(j);
    if (!rtl) {
        for (int32_t k = i; k < j; ++k) {
            dx -= xAdvance(k);
            dy -= yAdvance(k);
        }
    } else {
        for (int32_t k = i + 1; k <= j; ++k) {
            dx += xAdvance(k);
            dy += yAdvance(k);
        }
    }
    adjustPosition(j, int32_t(dx), int32_t(dy), 0, 0);
    setCursiveChainEnd(j, false);
    // A mark follows its base along a cursive chain only when the base is
    // attached to another glyph; the marks of a chain's root (and of a
    // glyph in no chain) keep the offset just given.
    if (!cursiveChainEnd(i))
        for (int32_t k = i + 1; k <= j; ++k)
            setCursivelyAttached(k, true);
}

} // namespace textlayout
