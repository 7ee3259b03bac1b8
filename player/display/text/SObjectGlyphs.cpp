// The glyph walk of a static text node, glyph boxes, the glyph selection
// table and the point test.

#include "player/display/list/SObject.h"

#include "player/core/player/CorePlayer.h"
#include "render/raster/context/RasterHost.h"
#include "player/display/list/DisplayList.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/text/TextRecords.h"

#include <cstdlib>
#include <new>

namespace coreplayer {

namespace {

// Low byte first: the bytes 0x34, 0x12 read as 0x1234.
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool floatGlyphs(const SObject& node)
{
    return node.getDisplayList() && node.player() && node.player()->rasterHost().isVersion8Content();
}

// A node outside a display list is still marked as modified; only the request for a full update is
// skipped.
void markSelectionChanged(SObject& node)
{
    if (DisplayList* list = node.getDisplayList())
        list->requestFullUpdate();
    node.modify(SObject::kChanged);
}

}

bool SObject::showsStaticText() const
{
    return m_characterType == kCharStaticText && m_character && m_character->data && m_character->dataLength > 0;
}

// Answers 1 only when the end of the records is reached. Bad or truncated data, an unusable font
// and a visitor that stops the walk all give 0, so a caller that needs to tell them apart must
// keep its own state in the visitor.
int SObject::walkGlyphs(const render::MATRIX* matrix, GlyphVisitor& visitor)
{
    if (!showsStaticText())
        return 0;
    TextRecordReader reader(*m_character);
    render::MATRIX text, base;
    if (!reader.begin(text)) {
        if (m_player)
            m_player->setContentAborted();
        return 0;
    }
    // Without a matrix from the caller, glyphs are placed by the node's own matrix.
    render::MATRIX outer = matrix ? *matrix : m_matrix;
    render::MATRIX::concat(text, outer, base);
    const bool floatForm = floatGlyphs(*this);
    const GlyphSelection* selection = m_aux->glyphSelection;
    // With nothing selected the per-glyph table lookup is skipped, so the table's selected total
    // has to match its bytes.
    const bool consumeSelection = selection && selection->selected > 0;
    GlyphInfo info;
    info.node = this;
    TextRun run;
    // Counts glyphs across all records, while indexInRun restarts in each. After a first record of
    // 3 glyphs, the next record's first glyph has index 0 and position 3. Selection bytes are
    // indexed by this position.
    int32_t position = 0;
    for (;;) {
        switch (reader.nextRecord(run)) {
        case TextRecordReader::Next::End:
            return 1;
        case TextRecordReader::Next::Truncated:
            return 0;
        case TextRecordReader::Next::Record:
            break;
        }
        if (run.fontGiven && (!run.font || run.font->fontDefinition().defineFont4))
            return 0;
        info.font = run.font;
        info.colour = run.colour;
        info.height = run.height;
        for (int32_t i = 0; i < run.glyphCount; ++i) {
            if (!reader.nextGlyph(info.glyph, info.advance))
                return 0;
            glyphMatrix(run, floatForm, base, info.matrix);
            info.indexInRun = i;
            info.position = position;
            info.selected = consumeSelection && position < selection->count && selection->bytes[size_t(position)];
            if (visitor.visit(info) != 1)
                return 0;
            // The pen moves after the visit, so the matrix of the current glyph uses its own
            // starting x and the next glyph starts past the advance.
            run.x += info.advance;
            ++position;
        }
        reader.endRecord();
    }
}

// The box comes from the font's layout table, not from the glyph's outline: it is as wide as the
// advance and runs from the ascent above the baseline to the descent below it.
int SObject::glyphBox(const MovieCharacter& font, uint32_t glyph, render::SRECT& out)
{
    const FontDefinition* f = font.fontDefinitionIfAny();
    if (!f || f->defineFont4 || !(f->fontFlags & FontDefinition::kHasLayout) || !font.data || glyph >= f->glyphCount)
        return 0;
    const ScriptPlayer* movie = dynamic_cast<const ScriptPlayer*>(font.owner);
    const int32_t codes = movie ? movie->fontCodeTableOffset(font) : -1;
    if (codes < 0)
        return 0;
    // The layout follows the code table, and three 16-bit values come before the advances. With
    // 100 glyphs, wide codes and a code table at 500, the layout is at 700 and the advance of
    // glyph 3 at 700 + 6 + 6 = 712.
    const int64_t layout = int64_t(codes) + int64_t(f->glyphCount) * (f->fontFlags & FontDefinition::kWideCodes ? 2 : 1);
    const int64_t advanceAt = layout + 6 + int64_t(glyph) * 2;
    // The ascent and descent lie before the advance, so this one test covers all three reads.
    if (advanceAt + 2 > font.dataLength)
        return 0;
    const uint8_t* p = font.data;
    out.xmin = 0;
    out.xmax = int16_t(readU16(p + advanceAt));
    out.ymin = -int32_t(readU16(p + layout));
    out.ymax = readU16(p + layout + 2);
    return 1;
}

// ---- Selection ----

bool SObject::ensureGlyphSelection(int32_t count)
{
    if (m_characterType != kCharStaticText || count < 0)
        return false;
    GlyphSelection* table = m_aux->glyphSelection;
    uint32_t colour = GlyphSelection::kDefaultColour;
    // A table of another size no longer matches the text's positions. Its selection is dropped and
    // only the colour carries over to the new table.
    if (table && table->count != count) {
        colour = table->colour;
        delete table;
        privateAux().glyphSelection = table = nullptr;
    }
    if (table)
        return true;
    table = new (std::nothrow) GlyphSelection();
    if (!table)
        return false;
    try {
        table->bytes.assign(size_t(count), 0);
    } catch (const std::bad_alloc&) {
        delete table;
        return false;
    }
    table->colour = colour;
    table->count = count;
    // The table is attached only once it is filled, so a failed allocation leaves the node with no
    // table rather than a partial one.
    privateAux().glyphSelection = table;
    return true;
}

void SObject::setGlyphSelectionColor(int32_t count, uint32_t colour)
{
    if (!ensureGlyphSelection(count))
        return;
    m_aux->glyphSelection->colour = colour;
    markSelectionChanged(*this);
}

void SObject::setGlyphsSelected(int32_t count, int32_t from, int32_t to, bool selected)
{
    if (!ensureGlyphSelection(count))
        return;
    GlyphSelection& table = *m_aux->glyphSelection;
    // Both ends are inclusive, and a range that does not fit is refused, not clipped: with 5
    // glyphs, 2 to 4 is accepted and 2 to 5 changes nothing.
    if (from < 0 || from >= table.count || from > to || to >= table.count)
        return;
    bool changed = false;
    for (int32_t i = from; i <= to; ++i) {
        const uint8_t v = selected ? 1 : 0;
        changed = changed || table.bytes[size_t(i)] != v;
        table.bytes[size_t(i)] = v;
    }
    if (!changed)
        return;
    // The total is counted afresh over the whole table, since the range may include glyphs that
    // already had the requested state.
    table.selected = 0;
    for (uint8_t b : table.bytes)
        table.selected += b != 0;
    markSelectionChanged(*this);
}

bool SObject::anyGlyphSelected(int32_t from, int32_t to) const
{
    const GlyphSelection* table = m_aux->glyphSelection;
    if (!table || from < 0 || from >= table->count || from > to || to >= table->count)
        return false;
    for (int32_t i = from; i <= to; ++i)
        if (table->bytes[size_t(i)])
            return true;
    return false;
}

void SObject::clearGlyphSelection()
{
    GlyphSelection* table = m_aux->glyphSelection;
    if (!table)
        return;
    // A redraw is needed only if a highlight was showing.
    if (table->selected > 0)
        markSelectionChanged(*this);
    delete table;
    privateAux().glyphSelection = nullptr;
}

// ---- Point test ----

int32_t SObject::glyphIndexAtPoint(int32_t x, int32_t y, int32_t base, int32_t* nearest, int64_t* best)
{
    if (!showsStaticText())
        return -1;
    class Probe final : public GlyphVisitor {
    public:
        int visit(const GlyphInfo& g) override
        {
            render::SRECT box;
            if (!g.font || !glyphBox(*g.font, g.glyph, box))
                return 1;
            // The nearest glyph is updated before the hit test, so it is recorded for a hit as
            // well. Only a smaller distance replaces the caller's best, so the caller must set
            // that first and can carry it over several nodes, with base offsetting each node's
            // positions.
            if (nearest && best) {
                render::SPOINT centre { (box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2 }, mapped;
                render::MATRIX::transformPoint(g.matrix, centre, mapped);
                const int64_t dx = int64_t(mapped.x) - point.x, dy = int64_t(mapped.y) - point.y;
                // With both distances within 32766 the squared sum is at most 2147221512, which
                // still fits a signed 32-bit integer. Glyphs farther away are not considered as
                // nearest.
                if (std::llabs(dx) <= 32766 && std::llabs(dy) <= 32766) {
                    const int64_t d = dx * dx + dy * dy;
                    if (d < *best) {
                        *best = d;
                        *nearest = base + g.position;
                    }
                }
            }
            render::MATRIX inverse;
            // A glyph whose matrix has no inverse cannot be hit, though it may already have been
            // recorded as nearest.
            if (!render::MATRIX::invert(g.matrix, inverse, g.matrix.isFloat()))
                return 1;
            render::SPOINT local;
            render::MATRIX::transformPoint(inverse, point, local);
            if (local.x >= box.xmin && local.x <= box.xmax && local.y >= box.ymin && local.y <= box.ymax) {
                hit = base + g.position;
                // Returning 0 ends the walk, so where boxes overlap the first glyph in text order
                // wins.
                return 0;
            }
            return 1;
        }
        render::SPOINT point;
        int32_t base = 0;
        int32_t* nearest = nullptr;
        int64_t* best = nullptr;
        int32_t hit = -1;
    } probe;
    probe.point = { x, y };
    probe.base = base;
    probe.nearest = nearest;
    probe.best = best;
    // The walk's answer is not needed: hit stays −1 unless a box contained the point.
    walkGlyphs(nullptr, probe);
    return probe.hit;
}

} // namespace coreplayer
