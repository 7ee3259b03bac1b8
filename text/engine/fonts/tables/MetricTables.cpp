/*
 * Copies fixed-offset fields out of the metric tables and looks up values for single glyphs. A
 * failed read yields 0 and sets the error word, so the functions mostly read straight on and leave
 * the caller to test that word afterwards; hdmxWidth() instead keeps errors to itself and answers
 * -1. MetricsTable and GlyphLocator borrow their readers, which must outlive them.
 */
#include "text/engine/fonts/tables/MetricTables.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/tables/FontTableReader.h"

namespace fontengine {

HeadValues readHead(uint32_t* error, FontTableReader* head)
{
    HeadValues v;
    // A failed read gives 0 and so ends here as well, with the values as constructed.
    if (head->readU16(error, 0) != 1) {
        setEngineError(error, errors::kHeadVersion);
        return v;
    }
    v.flags = head->readU16(error, 16);
    v.unitsPerEm = head->readU16(error, 18);
    v.xMin = head->readS16(error, 36);
    v.yMin = head->readS16(error, 38);
    v.xMax = head->readS16(error, 40);
    v.yMax = head->readS16(error, 42);
    v.macStyle = head->readU16(error, 44);
    v.indexToLocFormat = head->readU16(error, 50);
    return v;
}

namespace {
bool hheaVersionOk(uint32_t* error, FontTableReader* hhea)
{
    // Tested here so that both hhea functions can be handed a null reader when the font has no
    // such table.
    if (!hhea) {
        setEngineError(error, errors::kHheaNoReader);
        return false;
    }
    if (hhea->readU16(error, 0) != 1) {
        setEngineError(error, errors::kHheaVersion);
        return false;
    }
    return true;
}
} // namespace

// Returns 0 on failure as well as for a stored 0; only the error word tells them apart.
uint16_t readHheaCount(uint32_t* error, FontTableReader* hhea)
{
    return hheaVersionOk(error, hhea) ? hhea->readU16(error, 34) : 0;
}

LineMetrics readHheaLineMetrics(uint32_t* error, FontTableReader* hhea)
{
    LineMetrics m;
    if (!hheaVersionOk(error, hhea))
        return m;
    m.ascender = hhea->readS16(error, 4);
    m.descender = hhea->readS16(error, 6);
    m.lineGap = hhea->readS16(error, 8);
    return m;
}

MetricsTable* MetricsTable::create(FontEngineContext* context, uint32_t* error, FontTableReader* metrics,
                                   uint16_t longMetricCount)
{
    MetricsTable* table = createIn<MetricsTable>(context);
    if (!table) {
        setEngineError(error, errors::kMetricsNoMemory);
        return nullptr;
    }
    table->m_context = context;
    table->m_reader = metrics;
    table->m_count = longMetricCount;
    // Glyphs beyond the long records share the last advance, so it is read once: with 3 records,
    // at offset 8. The test for 0 keeps the subtraction from wrapping. If this read fails the
    // table is still returned, and the caller has to destroy it.
    table->m_lastAdvance = longMetricCount ? metrics->readU16(error, 4 * (uint32_t(longMetricCount) - 1)) : 0;
    return table;
}

void MetricsTable::destroy() { destroyIn(m_context, this); }

uint16_t MetricsTable::advance(uint32_t* error, uint32_t glyph)
{
    return glyph < m_count ? m_reader->readU16(error, 4 * glyph) : m_lastAdvance;
}

// Long records are 4 bytes, advance then bearing; after them come bare 2-byte bearings. With 3
// long records, glyph 1 reads at 6 and glyph 5 at 12 + 2 * 2 = 16. A glyph past the table's end
// sets the error word and yields 0.
int16_t MetricsTable::sideBearing(uint32_t* error, uint32_t glyph)
{
    if (glyph < m_count)
        return m_reader->readS16(error, 4 * glyph + 2);
    return m_reader->readS16(error, 4 * uint32_t(m_count) + 2 * (glyph - m_count));
}

Os2Values readOs2(uint32_t* error, FontTableReader* os2)
{
    Os2Values v;
    v.version = os2->readU16(error, 0);
    v.weightClass = os2->readU16(error, 4);
    v.fsType = os2->readS16(error, 8);
    for (uint32_t i = 0; i < 4; ++i) {
        v.subscript[i] = os2->readS16(error, 10 + 2 * i);
        v.superscript[i] = os2->readS16(error, 18 + 2 * i);
    }
    v.strikeoutSize = os2->readS16(error, 26);
    v.strikeoutPosition = os2->readS16(error, 28);
    // The ten PANOSE bytes start at 32, so these are the second and the fifth.
    v.panoseSerifStyle = os2->readU8(error, 33);
    v.panoseContrast = os2->readU8(error, 36);
    v.typoAscender = os2->readS16(error, 68);
    v.typoDescender = os2->readS16(error, 70);
    v.typoLineGap = os2->readS16(error, 72);
    // The version alone is not enough: a table that claims version 2 but is shorter than that
    // version's 96 bytes keeps the initial heights and raises no error.
    if (v.version >= 2 && os2->length() >= 96) {
        v.xHeight = os2->readS16(error, 86);
        v.capHeight = os2->readS16(error, 88);
    }
    return v;
}

PostValues readPost(uint32_t* error, FontTableReader* post)
{
    PostValues v;
    // The angle is stored as 16.16 and only its upper half is read, which rounds down to whole
    // degrees: -12.5 is 0xFFF38000 and gives -13.
    v.italicAngle = post->readS16(error, 4);
    v.underlinePosition = post->readS16(error, 8);
    v.underlineThickness = post->readS16(error, 10);
    v.isFixedPitch = post->readU32(error, 12);
    return v;
}

int32_t vertOrigin(uint32_t* error, FontTableReader* vorg, uint32_t glyph)
{
    if (!vorg) {
        setEngineError(error, errors::kVorgNoReader);
        return 0;
    }
    if (vorg->readU16(error, 0) != 1) {
        setEngineError(error, errors::kVorgVersion);
        return 0;
    }
    int32_t low = 0;
    // An empty list makes this -1, and the search falls through to the default origin.
    int32_t high = int32_t(vorg->readU16(error, 6)) - 1;
    while (low <= high && !*error) {
        int32_t mid = (low + high) / 2;
        uint32_t at = 8 + 4 * uint32_t(mid);
        uint32_t g = vorg->readU16(error, at);
        if (g == glyph)
            return vorg->readS16(error, at + 2);
        if (g < glyph)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Glyphs without an entry of their own use the table's default. A search cut short by an error
    // also ends here, with the error word set.
    return vorg->readS16(error, 4);
}

// Finds the record for one pixel size by binary search, which needs the records in ascending size
// order. A record is the size, the maximum width, then one width byte for each glyph: with
// 100-byte records, record 2 starts at 208 and glyph 5's width is at 215.
int32_t hdmxWidth(FontTableReader* hdmx, uint32_t glyph, uint32_t ppem)
{
    uint32_t error = 0;
    if (hdmx->readU16(&error, 0) != 0)
        return -1;
    int32_t records = hdmx->readS16(&error, 2);
    int32_t size = hdmx->readS32(&error, 4);
    // Testing size first keeps size - 2 from going negative and turning into a huge unsigned
    // limit.
    if (error || size < 2 || glyph >= uint32_t(size - 2))
        return -1;
    int32_t low = 0;
    int32_t high = records - 1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        // Computed in 64 bits because record number times record size can pass 32 bits, while the
        // reader takes 32-bit offsets; a wrapped offset would read the wrong record.
        uint64_t at = 8 + uint64_t(mid) * uint32_t(size);
        if (at > 0xFFFFFFFFu)
            return -1;
        uint32_t pixels = hdmx->readU8(&error, uint32_t(at));
        if (error)
            return -1;
        if (pixels == ppem) {
            uint64_t width = at + 2 + glyph;
            if (width > 0xFFFFFFFFu)
                return -1;
            uint8_t value = hdmx->readU8(&error, uint32_t(width));
            return error ? -1 : value;
        }
        if (pixels < ppem)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

GlyphLocator* GlyphLocator::create(FontEngineContext* context, uint32_t* error, FontTableReader* loca,
                                   FontTableReader* glyf)
{
    if (!context || !loca || !glyf) {
        setEngineError(error, errors::kLocatorArguments);
        return nullptr;
    }
    GlyphLocator* locator = createIn<GlyphLocator>(context);
    if (!locator) {
        setEngineError(error, errors::kLocatorNoMemory);
        return nullptr;
    }
    locator->m_context = context;
    locator->m_loca = loca;
    locator->m_glyf = glyf;
    return locator;
}

void GlyphLocator::destroy() { destroyIn(m_context, this); }

// A glyph's extent runs from its own entry to the next one. Short entries hold half the offset: 50
// and 60 give offset 100 and length 20. Equal entries mean an empty glyph, and entries that run
// backwards come out as a negative length.
GlyphRange GlyphLocator::glyphRange(uint32_t* error, uint32_t glyph, bool longFormat)
{
    uint32_t offset, next;
    if (longFormat) {
        offset = m_loca->readU32(error, 4 * glyph);
        next = m_loca->readU32(error, 4 * glyph + 4);
    } else {
        offset = uint32_t(m_loca->readU16(error, 2 * glyph)) * 2;
        next = uint32_t(m_loca->readU16(error, 2 * glyph + 2)) * 2;
    }
    return {offset, int32_t(next - offset)};
}

GlyphBox glyphBox(uint32_t* error, GlyphLocator* locator, uint32_t glyph, bool longFormat)
{
    GlyphBox box;
    if (!locator) {
        setEngineError(error, errors::kGlyphBoxNoLocator);
        return box;
    }
    GlyphRange range = locator->glyphRange(error, glyph, longFormat);
    // An empty glyph, such as a space, has no header to read and keeps the initial box without an
    // error; negative lengths are treated the same way. The box follows the 2-byte contour count.
    if (range.length > 0) {
        FontTableReader* glyf = locator->glyf();
        box.xMin = glyf->readS16(error, range.offset + 2);
        box.yMin = glyf->readS16(error, range.offset + 4);
        box.xMax = glyf->readS16(error, range.offset + 6);
        box.yMax = glyf->readS16(error, range.offset + 8);
    }
    return box;
}

} // namespace fontengine
