// The two composite loops of glyph runs and the span scan they share.

#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/glyphs/GlyphTables.h"
#include "render/raster/rows/RasterRow.h"

#include <algorithm>

namespace render {

namespace {

// One visible glyph row over the span.
struct GlyphPiece {
    const GlyphRecord* record;
    const GlyphImage* image;
    // Counted from the image's bottom row, as the pixels are stored.
    int32_t arrayRow;
    int32_t skip;     // image columns left of the span
    int32_t offset;   // span element of the first composited column
    int32_t n;        // columns composited (may be 0)
};

// d + (((s - ((a * d) >> 8)) * c) >> 8), the shift rounding down.
inline uint16_t coverOver(int32_t d, int32_t s, int32_t a, int32_t c)
{
    // With d = 100, s = 200, a = 255 and c = 128: (255 * 100) >> 8 = 99, then 100 + ((101 * 128)
    // >> 8) = 150. The source must be premultiplied, since s is not scaled by a here.
    return uint16_t(d + (((s - ((a * d) >> 8)) * c) >> 8));
}

// The source value of one channel in gamma space, laid over the
// destination when the colour is translucent.
inline int32_t gammaSource(const uint8_t* decode, int32_t s, int32_t a, int32_t d)
{
    return a == 255 ? decode[s] : decode[(s + (((256 - a) * d) >> 8)) & 0xff];
}

inline uint16_t gammaOver(const uint8_t* decode, const uint8_t* encode, int32_t d, int32_t src, int32_t c)
{
    int32_t dd = decode[d & 0xff];
    // The index stays between dd and src. As coverage ends at 255 and the shift rounds down, full
    // coverage reaches a darker source exactly but stops one step short of a brighter one.
    return encode[dd + (((src - dd) * c) >> 8)];
}

struct Colour {
    int32_t b, g, r, a;
    explicit Colour(uint32_t argb)
        : b(int32_t(argb & 0xff))
        , g(int32_t((argb >> 8) & 0xff))
        , r(int32_t((argb >> 16) & 0xff))
        , a(int32_t(argb >> 24))
    {
    }
};

// Calls 'each' for every glyph of the current row that reaches x0..x1-1.
template<typename Each>
void scanSpan(RColor& source, int32_t x0, int32_t x1, Each each)
{
    // Spans starting beyond the glyph list's reach paint nothing.
    if (x0 > GlyphImageRun::kMaxSpanStart)
        return;
    // The source must be one whose kindData holds a glyph run; nothing here checks it.
    auto& run = *static_cast<GlyphImageRun*>(source.kindData);
    int32_t y = source.row->y;
    // prepareRow also sets the cursor back to 0, so the search below starts at the left on a new
    // row.
    if (y != run.currentRow)
        run.prepareRow(y);
    if (run.activeLength == 0)
        return;
    // Where to search from; consecutive spans continue the search.
    int32_t at;
    // The cursor is the first active entry whose right edge lies beyond the last span's start.
    // Entries before it also end left of any later start, so a span further right goes on from
    // there, one further left starts again at 0, and one with the same start reuses the cursor
    // unchanged.
    bool remember = true;
    if (run.cursor == 0) {
        at = 0;
        run.lastSpanStart = x0;
    } else if (x0 == run.lastSpanStart) {
        at = run.cursor;
        remember = false;
    } else {
        at = run.lastSpanStart > x0 ? 0 : run.cursor;
        run.lastSpanStart = x0;
    }
    auto nextFrom = [&](int32_t i) {
        // The key's low half is xmax, read back as a signed value. The entry with a null record
        // ends the scan. Later entries need the test too, because the list is ordered by xmin and
        // a narrow glyph may end before a wider one on its left.
        while (run.active[i].record && int16_t(run.active[i].key & 0xffff) <= x0)
            ++i;
        return i;
    };
    at = nextFrom(at);
    if (remember)
        run.cursor = at;
    // The glyphs overlapping the span, left to right.
    for (; run.active[at].record; at = nextFrom(at + 1)) {
        const GlyphRecord& r = *run.active[at].record;
        // Entries are in xmin order, so no later one can reach the span.
        if (r.xmin > x1)
            break;
        const GlyphImage* image = r.image;
        // The active list serves a band of rows, so a listed glyph may already have ended above
        // this one.
        if (y < r.ymin || !image || y - r.ymin >= image->height)
            continue;
        int32_t o = r.xmin - x0;
        // A glyph at xmin 5, 10 wide, over the span 8..20 gives o = -3, skip 3, offset 0 and n =
        // min(7, 12) = 7.
        int32_t skip = std::max(0, -o);
        int32_t offset = std::max(0, o);
        int32_t n = std::min(image->width - skip, (x1 - x0) - offset);
        // Pieces with n = 0 are passed on too: a phased glyph may still spill into the span's
        // first pixel.
        each(GlyphPiece { &r, image, image->height - 1 - (y - r.ymin), skip, offset, std::max(0, n) });
    }
}

void compositeGreyPiece(const GlyphPiece& p, RPixel* span)
{
    const uint8_t* row = p.image->greyRow(p.arrayRow) + p.skip;
    RPixel* out = span + p.offset;
    Colour s(p.record->colour);
    const uint8_t* decode = gammaDecodeTable();
    const uint8_t* encode = gammaEncodeTable();
    const uint8_t* curve = textContrastCurves()[p.record->luminanceClass & 7];
    for (int32_t i = 0; i < p.n; ++i) {
        int32_t c = row[i];
        if (c == 0)
            continue;
        RPixel& d = out[i];
        // Gamma blending needs an opaque destination, whose alpha then stays as it is. On other
        // pixels the glyph is laid over linearly, with its coverage bent by the contrast curve
        // instead.
        if (p.record->gamma && d.alpha > 254) {
            d.blue = gammaOver(decode, encode, d.blue, gammaSource(decode, s.b, s.a, d.blue), c);
            d.green = gammaOver(decode, encode, d.green, gammaSource(decode, s.g, s.a, d.green), c);
            d.red = gammaOver(decode, encode, d.red, gammaSource(decode, s.r, s.a, d.red), c);
            continue;
        }
        if (p.record->gamma)
            c = curve[c];
        d.blue = coverOver(d.blue, s.b, s.a, c);
        d.green = coverOver(d.green, s.g, s.a, c);
        d.red = coverOver(d.red, s.r, s.a, c);
        // Alpha takes the same formula with the colour's alpha as the source value.
        d.alpha = coverOver(d.alpha, s.a, s.a, c);
    }
}

// Coverage of one pixel by channel.
struct Coverage {
    int32_t b, g, r;
};

// The members are initialised in the order they are declared: decode and s must stay ahead of db,
// dg and dr, whose initialisers read them.
struct GammaColour {
    const uint8_t* decode = gammaDecodeTable();
    const uint8_t* encode = gammaEncodeTable();
    Colour s;
    int32_t db, dg, dr;   // decoded once for an opaque colour
    explicit GammaColour(uint32_t argb)
        : s(argb)
        , db(decode[s.b])
        , dg(decode[s.g])
        , dr(decode[s.r])
    {
    }
    int32_t source(int32_t channel, int32_t decoded, int32_t d) const
    {
        // A translucent colour depends on the pixel below it, so it cannot use the value decoded
        // in advance.
        return s.a == 255 ? decoded : gammaSource(decode, channel, s.a, d);
    }
    void apply(RPixel& d, const Coverage& c) const
    {
        d.blue = gammaOver(decode, encode, d.blue, source(s.b, db, d.blue), c.b);
        d.green = gammaOver(decode, encode, d.green, source(s.g, dg, d.green), c.g);
        d.red = gammaOver(decode, encode, d.red, source(s.r, dr, d.red), c.r);
    }
};

inline int32_t coverageByte(uint32_t w, int shift) { return int32_t((w >> shift) & 0xff); }

void compositeSubpixelPlain(const GlyphPiece& p, RPixel* span)
{
    const uint32_t* row = p.image->subpixelRow(p.arrayRow) + p.skip;
    RPixel* out = span + p.offset;
    Colour s(p.record->colour);
    for (int32_t i = 0; i < p.n;) {
        uint32_t w = row[i];
        if (w >> 24) {
            // A top byte of 3 skips this word and three more. The step may pass p.n, which ends
            // the loop.
            i += int32_t(w >> 24) + 1;
            continue;
        }
        RPixel& d = out[i];
        // Each channel has its own coverage; the destination's alpha is left alone.
        d.red = coverOver(d.red, s.r, s.a, coverageByte(w, 16));
        d.green = coverOver(d.green, s.g, s.a, coverageByte(w, 8));
        d.blue = coverOver(d.blue, s.b, s.a, coverageByte(w, 0));
        ++i;
    }
}

// Phases move the coverage right by thirds of a pixel: the carry is the
// previous word of the glyph.
Coverage phasedCoverage(int32_t phase, uint32_t own, uint32_t carry)
{
    // The results are in the order blue, green, red. On screen red is leftmost, so one third to
    // the right means red takes the previous word's blue, green its own red and blue its own
    // green.
    if (phase == 1)
        return { coverageByte(own, 8), coverageByte(own, 16), coverageByte(carry, 0) };
    if (phase == 2)
        return { coverageByte(own, 16), coverageByte(carry, 0), coverageByte(carry, 8) };
    return { coverageByte(own, 0), coverageByte(own, 8), coverageByte(own, 16) };
}

// Whether the previous word still colours the pixel of a transparent word: its blue does in phase
// 1, its blue and green in phase 2. If so, that pixel must be composited before the run can be
// skipped.
bool carryReaches(int32_t phase, bool hasCarry, uint32_t carry)
{
    if (!hasCarry)
        return false;
    if (phase == 1)
        return (carry & 0xff) != 0;
    if (phase == 2)
        return (carry & 0xffff) != 0;
    return false;
}

void compositeSubpixelGamma(const GlyphPiece& p, int32_t x0, int32_t x1, RPixel* span)
{
    const GlyphImage& image = *p.image;
    const uint32_t* row = image.subpixelRow(p.arrayRow);
    const int32_t phase = p.record->phase;
    GammaColour colour(p.record->colour);
    // When the span starts inside the glyph, the word left of it supplies the carry, so cutting a
    // row into spans does not lose the shifted thirds.
    bool hasCarry = p.skip > 0;
    uint32_t carry = hasCarry ? row[p.skip - 1] : 0;
    bool lastProcessed = false;
    for (int32_t i = 0; i < p.n;) {
        uint32_t w = row[p.skip + i];
        if ((w >> 24) && !carryReaches(phase, hasCarry, carry)) {
            i += int32_t(w >> 24) + 1;
            // 'carry' keeps its old value, but a run is skipped only when that value adds no
            // coverage in this phase, so the next word may still read it.
            hasCarry = false;
            lastProcessed = false;
            continue;
        }
        colour.apply(span[p.offset + i], phasedCoverage(phase, w, carry));
        carry = w;
        hasCarry = true;
        lastProcessed = true;
        ++i;
    }
    // The spill of a phased glyph into the pixel after its last column.
    if (phase == 0)
        return;
    int32_t spill = p.record->xmin + image.width;
    // A spill at x1 is left to a span that starts there.
    if (spill < x0 || spill >= x1)
        return;
    // The glyph's last column lies just left of this span, so the loop had no pixels and the last
    // word is read here. In the other case that column must have been composited by the loop
    // above.
    if (p.n == 0 && spill == x0) {
        carry = row[image.width - 1];
        if (carry >> 24)
            return;
    } else if (!lastProcessed || p.skip + p.n != image.width) {
        return;
    }
    RPixel& d = span[spill - x0];
    // Blue is not touched: even in phase 2 the last word reaches no further than green.
    if (phase == 1) {
        d.red = gammaOver(colour.decode, colour.encode, d.red, colour.source(colour.s.r, colour.dr, d.red),
            coverageByte(carry, 0));
    } else {
        d.green = gammaOver(colour.decode, colour.encode, d.green, colour.source(colour.s.g, colour.dg, d.green),
            coverageByte(carry, 0));
        d.red = gammaOver(colour.decode, colour.encode, d.red, colour.source(colour.s.r, colour.dr, d.red),
            coverageByte(carry, 8));
    }
}

} // namespace

// Element 0 of 'span' is the pixel at x0.
void GlyphImageRun::compositeGreySpan(RColor& source, int32_t x0, int32_t x1, RPixel* span)
{
    scanSpan(source, x0, x1, [&](const GlyphPiece& p) { compositeGreyPiece(p, span); });
}

void GlyphImageRun::compositeSubpixelSpan(RColor& source, int32_t x0, int32_t x1, RPixel* span)
{
    scanSpan(source, x0, x1, [&](const GlyphPiece& p) {
        // Phases are applied on the gamma path; the plain one composites whole pixels.
        if (p.record->gamma)
            compositeSubpixelGamma(p, x0, x1, span);
        else
            compositeSubpixelPlain(p, span);
    });
}

} // namespace render
