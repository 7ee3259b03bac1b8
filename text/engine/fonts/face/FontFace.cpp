/*
 * Opens a font face by reading its tables in a fixed order, then answers metric, character and
 * kerning queries from what was cached. The order matters: head gives the units per em that scale
 * the default metrics, and the line metrics feed the baselines. Failures collect in a shared error
 * word that open tests at its end, so a half-built face is torn down by the same close that ends a
 * complete one. Parsed objects such as the cmap and the metrics sit on top of the table readers in
 * m_tables and are closed before them.
 */
#include "text/engine/fonts/face/FontFace.h"

#include "text/engine/fonts/cmap/CmapTable.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/tables/BaseTable.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/fonts/tables/KernTable.h"
#include "text/engine/fonts/tables/MetricTables.h"

#include <new>

namespace fontengine {

namespace {

// Where the cmap looks for its Unicode subtable after (3, 10).
constexpr uint16_t kEncodingOrder[][2] = {{3, 10}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}, {3, 0}};

// Clearing the caller's pointer makes a second release harmless, which close relies on for slots
// released earlier.
void releaseReader(FontTableReader*& reader)
{
    if (reader)
        reader->release();
    reader = nullptr;
}

} // namespace

// The reader belongs to the caller: either keep stores it in m_tables, or the caller releases it
// once the values are copied out.
FontTableReader* FontFace::openTable(uint32_t* error, uint32_t tag)
{
    return m_source->openTable(m_context, error, m_source, m_faceIndex, tag);
}

// A kept table is fetched at once: its length sizes the scaler's work
// blocks and the metric tables, so a directory record whose extent leaves
// the font file refuses the face here (the source's kind 7), before anything
// is read or allocated by that length.
void FontFace::keep(uint32_t* error, FaceTable which, uint32_t tag)
{
    FontTableReader* reader = openTable(error, tag);
    if (reader && !*error)
        reader->fetch(error);
    // The reader is stored even when the fetch failed, so that close releases it. The slot's old
    // content is overwritten without a release, so a slot must be empty before it is kept.
    m_tables[int(which)] = reader;
}

void FontFace::releaseTable(FaceTable which) { releaseReader(m_tables[int(which)]); }

// unitsPerEm x N / 2048, nearest with halves up, through the 21.11 multiply.
int32_t FontFace::emDefault(int32_t units2048) const
{
    // With 1000 units per em and 1481, the product is 1,481,000 in 21.11; adding 1024 and shifting
    // gives 723. For -558 the result is -272. The addition is done in 64 bits so that it cannot
    // overflow.
    int32_t product = fixedMultiply11(int32_t(uint32_t(m_unitsPerEm) << 11), units2048);
    return int32_t((int64_t(product) + 1024) >> 11);
}

FontFace* FontFace::open(FontEngineContext* context, uint32_t* error, FontTableSource* source, uint32_t faceIndex,
                         const FaceStyle* style)
{
    // 1. The record.
    if (!source || !source->openTable) {
        setEngineError(error, errors::kFaceNoSource);
        return nullptr;
    }
    void* block = allocateZeroed(context, sizeof(FontFace));
    if (!block) {
        setEngineError(error, errors::kFaceNoMemory);
        return nullptr;
    }
    // From here on the face owns what it opens, so a failure has to end in close and not in a bare
    // free.
    FontFace* face = new (block) FontFace();
    face->m_context = context;
    face->m_source = source;
    face->m_faceIndex = faceIndex;

    // 2-3. hhea with hmtx, vhea with vmtx.
    FontTableReader* hhea = face->openTable(error, makeTag("hhea"));
    FontTableReader* vhea = face->openTable(error, makeTag("vhea"));
    // The header table says how many full metric records the metrics table holds, so without hhea
    // or vhea the matching table is not even opened and its advances take the fallbacks.
    auto metrics = [&](FontTableReader* header, FaceTable which, uint32_t tag, MetricsTable** out) {
        if (!header)
            return;
        uint16_t count = readHheaCount(error, header);
        if (*error)
            return;
        face->keep(error, which, tag);
        if (face->table(which))
            *out = MetricsTable::create(context, error, face->table(which), count);
    };
    metrics(hhea, FaceTable::Hmtx, makeTag("hmtx"), &face->m_hmtx);
    metrics(vhea, FaceTable::Vmtx, makeTag("vmtx"), &face->m_vmtx);

    // 4-8. head, OS/2, post and the metrics they give.
    face->readHeadOs2Post(error, hhea, style);

    // 9. cmap.
    if (!*error)
        face->openCmap(error);

    // 10. kern, GDEF.
    face->keep(error, FaceTable::Kern, makeTag("kern"));
    // An empty or unusable kern table gives its slot back, so the slot and m_kern are either both
    // set or both null afterwards.
    if (FontTableReader* kern = face->table(FaceTable::Kern)) {
        if (kern->length() != 0)
            face->m_kern = KernTable::open(context, error, kern);
        if (!face->m_kern)
            face->releaseTable(FaceTable::Kern);
    }
    face->keep(error, FaceTable::Gdef, makeTag("GDEF"));

    // 11. Baselines.
    face->computeBaselines(error);

    // 12. TrueType or CFF outlines.
    face->openOutlineTables(error);

    // 13. The layout, vertical origin, name and device-metric tables.
    face->keep(error, FaceTable::Gsub, makeTag("GSUB"));
    face->keep(error, FaceTable::Gpos, makeTag("GPOS"));
    face->keep(error, FaceTable::Vorg, makeTag("VORG"));
    face->keep(error, FaceTable::Name, makeTag("name"));
    face->keep(error, FaceTable::Hdmx, makeTag("hdmx"));
    face->m_builtByFontTool = -1;
    // hhea is held until here because readHeadOs2Post also takes its line metrics from it.
    releaseReader(hhea);
    releaseReader(vhea);

    // 14.
    if (*error) {
        // The steps above carry on after a failure, so this one test decides. The word is not
        // cleared on entry: an error left in it by the caller would refuse a good face. close
        // copes with a partly built face because its members start as null.
        close(face);
        return nullptr;
    }
    return face;
}

// Copies the plain values out of head, OS/2 and post, filling gaps with fractions of the em. head
// has to be read first, since emDefault gives 0 while the units per em are 0. The hhea reader is
// borrowed and may be null.
void FontFace::readHeadOs2Post(uint32_t* error, FontTableReader* hhea, const FaceStyle* style)
{
    FontTableReader* head = openTable(error, makeTag("head"));
    FontTableReader* os2 = openTable(error, makeTag("OS/2"));
    FontTableReader* post = openTable(error, makeTag("post"));
    if (!head) {
        setEngineError(error, errors::kFaceNoHead);
    } else {
        HeadValues h = readHead(error, head);
        m_headFlags = h.flags;
        m_unitsPerEm = h.unitsPerEm;
        m_bbox[0] = h.xMin;
        m_bbox[1] = h.yMin;
        m_bbox[2] = h.xMax;
        m_bbox[3] = h.yMax;
        m_macStyle = h.macStyle;
        m_indexToLocFormat = h.indexToLocFormat;
        if (style) {
            // Emboldening or slanting is synthesized only for a style the face lacks: a bold
            // italic request on a face whose macStyle has just the bold bit sets only the italic
            // flag.
            m_syntheticBold = style->bold && !(m_macStyle & 1);
            m_syntheticItalic = style->italic && !(m_macStyle & 2);
        }
    }

    // 5. Line metrics: OS/2's typographic values when they make sense, else
    // hhea's, else the defaults.
    LineMetrics hheaLines;
    if (hhea)
        hheaLines = readHheaLineMetrics(error, hhea);
    else
        hheaLines = {0, emDefault(-558), 0};
    // Kept apart from m_descender, which may come from OS/2 below.
    m_hheaDescender = hheaLines.descender;
    Os2Values o;
    if (os2)
        o = readOs2(error, os2);
    // Typographic values that are both 0, or in reverse order, fail this test and hhea is used
    // instead.
    if (os2 && o.typoAscender > o.typoDescender) {
        m_ascender = o.typoAscender;
        m_descender = o.typoDescender;
        m_lineGap = o.typoLineGap;
        // Handles fonts that store the descender as a positive depth: a typographic 200 beside an
        // hhea descender of -200 becomes -200. Without an hhea table the default is negative too,
        // so the reader is tested as well.
        if (hheaLines.descender < 0 && hhea && o.typoDescender >= 1)
            m_descender = -o.typoDescender;
    } else if (hhea) {
        m_ascender = hheaLines.ascender;
        m_descender = hheaLines.descender;
        m_lineGap = hheaLines.lineGap;
    } else {
        m_ascender = emDefault(1481);
        m_descender = emDefault(-558);
        m_lineGap = emDefault(410);
    }

    // 6-7. OS/2 values.
    if (os2) {
        // A range test in one comparison: 5 to 9 give true, while 4 wraps to 4294967295 and gives
        // false.
        m_highContrast = uint32_t(o.panoseContrast - 5) < 5;
        m_panoseSerifStyle = o.panoseSerifStyle;
        for (int i = 0; i < 4; ++i) {
            m_subscript[i] = o.subscript[i];
            m_superscript[i] = o.superscript[i];
        }
        m_strikeoutPosition = o.strikeoutPosition;
        m_strikeoutSize = o.strikeoutSize;
        m_xHeight = o.xHeight;
        m_capHeight = o.capHeight;
        m_weightClass = o.weightClass;
        m_fsType = o.fsType;
    } else {
        // These are 2048ths of an em: at 1000 units per em, 1229 becomes 600, 154 becomes 75 and
        // 717 becomes 350.
        const int32_t subscript[4] = {1229, 1331, 0, 154};
        const int32_t superscript[4] = {1229, 1331, 0, 717};
        for (int i = 0; i < 4; ++i) {
            m_subscript[i] = emDefault(subscript[i]);
            m_superscript[i] = emDefault(superscript[i]);
        }
        m_strikeoutPosition = emDefault(537);
        m_strikeoutSize = emDefault(102);
        m_weightClass = -1;
        m_fsType = 0;
        m_panoseSerifStyle = 0;
    }
    // Reached with 0 both when OS/2 is absent and when it gives no height, so the two cases share
    // one default; 897 becomes 438 at 1000 units per em.
    if (m_xHeight < 1)
        m_xHeight = emDefault(897);
    if (m_capHeight < 1)
        m_capHeight = emDefault(1333);

    // 8. post.
    if (post) {
        PostValues p = readPost(error, post);
        m_underlinePosition = p.underlinePosition;
        m_underlineThickness = p.underlineThickness;
        m_italicAngle = p.italicAngle;
        m_isFixedPitch = int32_t(p.isFixedPitch);
    } else {
        // The italic angle and the fixed-pitch flag keep their initial 0 here.
        m_underlinePosition = emDefault(-153);
        m_underlineThickness = emDefault(102);
    }
    releaseReader(head);
    releaseReader(os2);
    releaseReader(post);
}

void FontFace::openCmap(uint32_t* error)
{
    keep(error, FaceTable::Cmap, makeTag("cmap"));
    m_cmap = CmapTable::open(m_context, error, table(FaceTable::Cmap));
    if (!m_cmap)
        return;
    EncodingMatch match;
    // The first encoding found wins, so the order of the list is the order of preference.
    for (const auto& encoding : kEncodingOrder) {
        match = m_cmap->findEncoding(error, encoding[0], encoding[1]);
        if (match.index >= 0)
            break;
    }
    if (match.index >= 0) {
        // The symbol encoding (3, 0) is last in the list, so the flag is set only when none of the
        // Unicode encodings was found.
        m_symbolCmap = match.platform == 3 && match.encoding == 0;
        m_unicodeSubtable = CmapSubtable::open(m_cmap, error, match.index);
    }
    if (!m_unicodeSubtable) {
        setEngineError(error, errors::kFaceNoCmapSubtable);
        m_cmap->close();
        // close takes a null m_cmap to mean that there are no subtables to close either, and would
        // otherwise close the table a second time.
        m_cmap = nullptr;
        return;
    }
    // (0, 5) is where a cmap keeps its variation sequences. They are optional: without them the
    // pointer stays null and glyphForVariation answers 0.
    EncodingMatch variations = m_cmap->findEncoding(error, 0, 5);
    if (variations.index >= 0)
        m_variationSubtable = CmapVariations::open(m_cmap, error, variations.index);
    // Entry 0 is the space and entry 95 is character 127. glyphForChar reads these entries without
    // looking at the error word, so they have to be filled before the face is handed out.
    for (uint32_t i = 0; i < 96; ++i)
        m_asciiGlyphs[i] = m_unicodeSubtable->lookup(error, i + 32);
}

// Fills six positions for each axis from the BASE table, or from the line metrics where it has no
// entry. It needs the ascender, the descender and the units per em, and so runs after
// readHeadOs2Post.
void FontFace::computeBaselines(uint32_t* error)
{
    FontTableReader* base = openTable(error, makeTag("BASE"));
    auto lookUp = [&](uint32_t tag, bool vertical, int32_t* value) {
        return base && baseCoordinate(error, base, tag, vertical, value);
    };
    for (int axis = 0; axis < 2; ++axis) {
        bool vertical = axis == 1;
        int32_t* b = m_baselines[axis];
        int32_t roman = 0;
        // With an ascender of 800 and a descender of -200, the horizontal roman baseline falls
        // back to 0 and the vertical one to 200, which puts the vertical descent line at 0 and the
        // ascent line at 1000.
        if (!lookUp(makeTag("romn"), vertical, &roman))
            roman = vertical ? -m_descender : 0;
        b[Roman] = roman;
        b[AscentLine] = roman + m_ascender;
        b[DescentLine] = roman + m_descender;
        int32_t top = 0, ideo = 0;
        bool hasIdeo = lookUp(makeTag("ideo"), vertical, &ideo);
        // The top is one em above the ideographic bottom when only that is given: -120 at 1000
        // units per em gives a top of 880 and a centre of 380. With neither, the box runs from the
        // descent line to the ascent line.
        if (!lookUp(makeTag("idtp"), vertical, &top))
            top = hasIdeo ? ideo + m_unitsPerEm : b[AscentLine];
        b[IdeographicTop] = top;
        b[IdeographicBottom] = hasIdeo ? ideo : b[DescentLine];
        // The division truncates toward zero, so an odd negative sum rounds up.
        b[IdeographicCentre] = (b[IdeographicTop] + b[IdeographicBottom]) / 2;
    }
    releaseReader(base);
}

void FontFace::openOutlineTables(uint32_t* error)
{
    if (!*error) {
        keep(error, FaceTable::Loca, makeTag("loca"));
        keep(error, FaceTable::Glyf, makeTag("glyf"));
    }
    // TrueType outlines need both loca and glyf; one alone is released again and CFF is tried. A
    // font with all three is treated as TrueType, and since its CFF slot stays empty isCFF is
    // false.
    if (!*error && table(FaceTable::Loca) && table(FaceTable::Glyf)) {
        keep(error, FaceTable::Cvt, makeTag("cvt "));
        keep(error, FaceTable::Prep, makeTag("prep"));
        keep(error, FaceTable::Fpgm, makeTag("fpgm"));
        keep(error, FaceTable::Maxp, makeTag("maxp"));
        // The glyph count is the 16-bit field at offset 4 of maxp; without that table it stays 0.
        if (FontTableReader* maxp = table(FaceTable::Maxp))
            m_numGlyphs = maxp->readU16(error, 4);
        m_glyphIndex = GlyphLocator::create(m_context, error, table(FaceTable::Loca), table(FaceTable::Glyf));
        return;
    }
    releaseTable(FaceTable::Loca);
    releaseTable(FaceTable::Glyf);
    keep(error, FaceTable::Cff, makeTag("CFF "));
}

void FontFace::close(FontFace* face)
{
    if (!face)
        return;
    // The owners' callbacks run first, while the face and its tables are still whole.
    if (face->m_userDataDestroy && face->m_userData)
        face->m_userDataDestroy(face->m_userData);
    face->setLayoutCache(nullptr, nullptr);
    if (face->m_glyphIndex)
        face->m_glyphIndex->destroy();
    if (face->m_cmap) {
        // The subtables are closed through the cmap they came from, so they go before it.
        CmapSubtable::close(face->m_cmap, face->m_unicodeSubtable);
        CmapVariations::close(face->m_cmap, face->m_variationSubtable);
        face->m_cmap->close();
    }
    if (face->m_hmtx)
        face->m_hmtx->destroy();
    if (face->m_vmtx)
        face->m_vmtx->destroy();
    if (face->m_kern)
        face->m_kern->close();
    // The readers go last because the objects closed above were built over them.
    for (auto& reader : face->m_tables)
        releaseReader(reader);
    // The context is copied out because the face's members may not be read after its destructor
    // has run.
    FontEngineContext* context = face->m_context;
    face->~FontFace();
    context->free(context, face);
}

void FontFace::setUserData(void* data, void (*destroy)(void*))
{
    // The old data is destroyed before the new is stored, so passing the current pointer again
    // would keep a destroyed object. Data set with a null callback is never destroyed here.
    if (m_userDataDestroy && m_userData)
        m_userDataDestroy(m_userData);
    m_userData = data;
    m_userDataDestroy = destroy;
}

void FontFace::setLayoutCache(void* cache, void (*destroy)(void*))
{
    // Passing null for both destroys the present cache and leaves none, which is how close uses
    // it.
    if (m_layoutCacheDestroy && m_layoutCache)
        m_layoutCacheDestroy(m_layoutCache);
    m_layoutCache = cache;
    m_layoutCacheDestroy = destroy;
}

int32_t FontFace::sourceClientValue() const { return m_source->clientValue; }

uint16_t FontFace::glyphForChar(uint32_t* error, uint32_t codePoint)
{
    // The subtraction is unsigned, so characters 0 to 31 wrap to huge values and fail the test.
    if (codePoint - 32 < 96)
        return m_asciiGlyphs[codePoint - 32];
    if (!m_unicodeSubtable)
        return 0;
    // The subtable answers 0 once the error word is set: so does the cache.
    if (codePoint < 128 || *error)
        return m_unicodeSubtable->lookup(error, codePoint);
    // The 256 entries form 128 sets of two: U+4E2D has the low bits 45 and uses entries 90 and 91.
    CachedGlyph* set = &m_glyphCache[(codePoint & 127) * 2];
    if (set[0].codePoint == codePoint)
        return set[0].glyph;
    if (set[1].codePoint == codePoint)
        return set[1].glyph;
    const uint16_t glyph = m_unicodeSubtable->lookup(error, codePoint);
    // An answer given under an error is not stored, or a passing failure would be remembered as an
    // unmapped character. A genuine 0 is stored like any other glyph. A hit in the second entry
    // does not move it forward, so the entry replaced is the one looked up longer ago, not the one
    // used less.
    if (!*error) {
        set[1] = set[0];
        set[0] = {codePoint, glyph};
    }
    return glyph;
}

uint32_t FontFace::glyphForCharWithSymbolFallback(uint32_t* error, uint32_t codePoint)
{
    // The input comes back unchanged when it needs no fallback and also when nothing maps, so the
    // caller still has to look up the result. For example, an unmapped 0x41 becomes 0xF041 if that
    // maps.
    if (!m_unicodeSubtable || codePoint > 255 || glyphForChar(error, codePoint))
        return codePoint;
    for (uint32_t page : {0xF000u, 0xF100u, 0xF200u}) {
        if (glyphForChar(error, codePoint | page))
            return codePoint | page;
    }
    return codePoint;
}

uint16_t FontFace::glyphForVariation(uint32_t* error, uint32_t codePoint, uint32_t selector)
{
    if (!m_variationSubtable)
        return 0;
    // The Unicode subtable goes along because a default variation sequence names no glyph of its
    // own and uses the character's ordinary one.
    return CmapVariations::glyphFor(m_variationSubtable, error, m_unicodeSubtable, codePoint, selector);
}

int32_t FontFace::advanceWidth(uint32_t* error, uint32_t glyph)
{
    return m_hmtx ? m_hmtx->advance(error, glyph) : 0;
}

int32_t FontFace::leftSideBearing(uint32_t* error, uint32_t glyph)
{
    return m_hmtx ? m_hmtx->sideBearing(error, glyph) : 0;
}

int32_t FontFace::verticalAdvance(uint32_t* error, uint32_t glyph)
{
    // Without vertical metrics a glyph advances by one full em.
    return m_vmtx ? m_vmtx->advance(error, glyph) : m_unitsPerEm;
}

int32_t FontFace::topSideBearing(uint32_t* error, uint32_t glyph)
{
    return m_vmtx ? m_vmtx->sideBearing(error, glyph) : 0;
}

// Tries three sources in turn: the VORG table, then the top of the glyph's box plus its top side
// bearing (700 + 150 = 850), then the horizontal ideographic top shared by the whole face.
int32_t FontFace::verticalOriginY(uint32_t* error, uint32_t glyph)
{
    if (FontTableReader* vorg = table(FaceTable::Vorg))
        return vertOrigin(error, vorg, glyph);
    if (m_vmtx && m_glyphIndex)
        return glyphBox(error, m_glyphIndex, glyph, m_indexToLocFormat != 0).yMax + topSideBearing(error, glyph);
    return m_baselines[0][IdeographicTop];
}

int32_t FontFace::pixelAdvance(uint32_t* error, uint32_t glyph, uint32_t ppem)
{
    if (FontTableReader* hdmx = table(FaceTable::Hdmx)) {
        int32_t width = hdmxWidth(hdmx, glyph, ppem);
        // A device width of 0 is a valid answer; only a negative one means the table has none for
        // this size and glyph.
        if (width >= 0)
            return width;
    }
    // The scaled advance is kept in 21.11 until the final rounding: 1139 units at 12 pixels and
    // 2048 units per em give 13668, or about 6.67 pixels, which rounds to 7.
    int32_t scaled = multiplyDivide(int32_t(uint32_t(advanceWidth(error, glyph)) << 11),
                                    int32_t(ppem << 11), int32_t(uint32_t(m_unitsPerEm) << 11));
    return int32_t((int64_t(scaled) + 1024) >> 11);
}

int32_t FontFace::baseline(uint32_t* error, uint32_t index, bool vertical)
{
    if (index > 5) {
        setEngineError(error, errors::kFaceBaselineIndex);
        return 0;
    }
    return m_baselines[vertical ? 1 : 0][index];
}

FaceMetrics4 FontFace::ideographicEmBox() const
{
    // Positions on the vertical axis are x coordinates and those on the horizontal axis are y, so
    // the result is ordered left, bottom, right, top like boundingBox.
    return {{m_baselines[1][IdeographicBottom], m_baselines[0][IdeographicBottom], m_baselines[1][IdeographicTop],
             m_baselines[0][IdeographicTop]}};
}

void FontFace::lineMetrics(int32_t* ascender, int32_t* descender, int32_t* lineGap) const
{
    *ascender = m_ascender;
    *descender = m_descender;
    *lineGap = m_lineGap;
}

void FontFace::underlineMetrics(int32_t* position, int32_t* thickness) const
{
    *position = m_underlinePosition;
    *thickness = m_underlineThickness;
}

void FontFace::strikeoutMetrics(int32_t* position, int32_t* size) const
{
    *position = m_strikeoutPosition;
    *size = m_strikeoutSize;
}

void FontFace::kerning(uint32_t* error, uint32_t left, uint32_t right, int32_t* x, int32_t* y)
{
    *x = m_kern ? m_kern->pairValue(error, left, right) : 0;
    *y = 0;
}

// Three hundredths of an em, rounded down: 30 at 1000 units per em and 61 at 2048.
int32_t FontFace::syntheticBoldStrength() const { return m_syntheticBold ? m_unitsPerEm * 3 / 100 : 0; }

int32_t FontFace::syntheticBoldContrastStrength() const
{
    if (!m_syntheticBold)
        return 0;
    // Weaker than syntheticBoldStrength, and halved again for high-contrast faces: at 1000 units
    // per em it is 10 for those and 20 for others.
    return m_highContrast ? m_unitsPerEm / 100 : m_unitsPerEm * 2 / 100;
}

int32_t FontFace::layoutAnswer(uint32_t table, uint32_t script, uint32_t language, uint32_t feature) const
{
    // Only the filled entries are compared; an unused one is all zeros and could otherwise match a
    // question made of zeros.
    for (int32_t k = 0; k < m_layoutAnswerCount; ++k) {
        const LayoutAnswer& a = m_layoutAnswers[k];
        if (a.table == table && a.script == script && a.language == language && a.feature == feature)
            return a.answer ? 1 : 0;
    }
    return -1;
}

void FontFace::keepLayoutAnswer(uint32_t table, uint32_t script, uint32_t language, uint32_t feature, bool answer)
{
    // While there is room the answer is appended and the replacement index stays 0, so once the
    // eight entries are full the ninth answer replaces the first, the tenth the second, and so on
    // around. Duplicates are not looked for, so ask layoutAnswer before keeping an answer.
    int32_t k = m_layoutAnswerNext;
    if (m_layoutAnswerCount < kLayoutAnswers)
        k = m_layoutAnswerCount++;
    else
        m_layoutAnswerNext = (m_layoutAnswerNext + 1) % kLayoutAnswers;
    m_layoutAnswers[k] = {table, script, language, feature, answer};
}

void FontFace::purge()
{
    // The readers let go of their bytes before the source drops its copies, so that none is left
    // pointing at released data. The cached metrics and glyph ids are values of the face's own and
    // stay valid.
    for (FontTableReader* reader : m_tables) {
        if (reader)
            reader->forget();
    }
    if (m_source->releaseTableData)
        m_source->releaseTableData(m_source);
}

} // namespace fontengine
