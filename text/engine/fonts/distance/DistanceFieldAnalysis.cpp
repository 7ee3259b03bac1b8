// The alignment analysis: the font's zones from its reference glyphs and
// each glyph's own stems and top zone, both found as peaks of an edge
// profile over a sampled distance field.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/HalfFloat.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace fontengine::distance {

namespace {

constexpr int32_t kShort = FontAlignmentZones::kGridShort;
constexpr int32_t kLong = FontAlignmentZones::kGridLong;
constexpr float kBand = 4.0f;
// A profile sample must exceed this before a peak opens. An edge across the whole glyph box sums
// to about 1, so edges covering less than roughly a twenty-fifth of it are ignored.
constexpr float kPeakStart = 0.04f;
constexpr double kPeakGap = 0.13;  // of the larger grid dimension
// Matches the largest count in kClasses, the three stems of class 11; a class that wants more
// would have the surplus cut off in findEdges.
constexpr int32_t kMaxEdges = 3;

enum class Axis { Horizontal, Vertical };  // horizontal edges (rows), vertical edges (columns)

// Entries of position at or beyond count are uninitialised, so test count before reading.
struct Edges {
    float position[kMaxEdges];
    int32_t count = 0;
};

// The grid index range covering [lo, hi] of the unit box, grown by two
// samples and kept one sample inside the grid (every sample needs both
// neighbours).
void boxRange(float lo, float hi, int32_t n, int32_t& first, int32_t& last)
{
    // Worked in double so that a huge bound is clamped before it is cast to int32_t. With n = 64,
    // lo = 0.25 and hi = 0.75 the range is 14 to 50; lo = 0 gives -2, which becomes 1, and hi = 1
    // gives 66, which becomes 62.
    double a = std::floor(double(lo) * n) - 2, b = std::ceil(double(hi) * n) + 2;
    // The negated comparison is also true for NaN, so NaN never reaches the cast.
    first = !(a >= 1) ? 1 : a > n - 2 ? n - 2 : int32_t(a);
    last = !(b <= n - 2) ? n - 2 : b < 1 ? 1 : int32_t(b);
    // One bound that isn't finite makes the other useless too, so the whole interior of the grid
    // is scanned.
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        first = 1;
        last = n - 2;
    }
}

// Up to 'wanted' edges as positions in the unit box (fractions of the
// larger grid dimension), in position order.
Edges findEdges(DistanceFieldRasterizer& rasterizer, FontAlignmentZones& zones, const PreparedGlyphOutline& p,
                Axis axis, int32_t wanted)
{
    // Samples the outline, sums edge strength per row or column into a profile, and picks the
    // profile's peaks. An empty result means either that sampling failed or that no peak was
    // strong enough; callers treat both alike. Positions are in the prepared outline's box, so
    // callers undo its offset and scale themselves.
    Edges edges;
    const bool rowsAxis = axis == Axis::Horizontal;
    // The long side of the grid always runs across the edges sought, which gives their positions
    // the finer resolution. It also means that the profile has kLong entries in use for either
    // axis.
    const int32_t columns = rowsAxis ? kShort : kLong, rows = rowsAxis ? kLong : kShort;
    // The grid and profile are scratch space inside the zones, overwritten by each call. Two
    // analyses must not run on the same zones at once, even if the glyphs differ.
    float* g = zones.grid;
    float* profile = zones.profile;
    // 1. The signed distance grid.
    if (wanted <= 0 || !rasterizer.sampleOutline(&p, kBand, g, columns, rows))
        return edges;
    // 2. The profile of edges with ink before and space after.
    int32_t i0, i1, j0, j1;
    boxRange(p.xMin, p.xMax, columns, i0, i1);
    boxRange(p.yMin, p.yMax, rows, j0, j1);
    // The peak scan reads all kLong entries, not just the box range, so sums left by an earlier
    // call would show up as edges.
    std::fill(profile, profile + kLong, 0.0f);
    const int32_t stride = columns;
    for (int32_t j = j0; j <= j1; ++j)
        for (int32_t i = i0; i <= i1; ++i) {
            const float here = g[j * stride + i];
            const float before = rowsAxis ? g[(j - 1) * stride + i] : g[j * stride + i - 1];
            const float after = rowsAxis ? g[(j + 1) * stride + i] : g[j * stride + i + 1];
            if (!((before > 0 && after < 0) || (before < 0 && after > 0)))
                continue;
            // With samples one unit apart and the edge exactly on this one, before = 1, here = 0
            // and after = -1 give 2. Half a unit off, 1.5, 0.5 and -0.5 give 2 - 1.5 = 0.5, and
            // from two thirds of a unit on nothing is left, so each edge stays narrow in the
            // profile.
            const float v = (before - after) - 3 * std::fabs(here);
            // Ink is positive, so passing from space into ink makes before - after negative and is
            // dropped here. What remains is the far side of each stroke: the right side of a stem,
            // the top of a bar.
            if (v > 0)
                profile[rowsAxis ? j : i] += v;
        }
    // Distances are in 1/m of the box; in box units a sharp edge across the
    // whole box then sums to about 1.
    const int32_t along = rowsAxis ? rows : columns;
    const int32_t summed = rowsAxis ? i1 - i0 + 1 : j1 - j0 + 1;
    const float m = float(std::min(columns, rows));
    // On a grid of 64 by 128, for instance, neighbours along the long side are half a unit apart,
    // so a sharp edge adds 1 per sample. Over 64 samples that is 64, and norm = 128 / (2 * 64 *
    // 64) = 1/64 brings it to 1. Dividing by the samples summed makes small and large glyphs
    // comparable.
    const float norm = summed > 0 ? float(along) / (2.0f * float(summed) * m) : 0.0f;
    for (int32_t k = 0; k < along; ++k)
        profile[k] *= norm;
    // 3. Peaks: each recorded at its maximum once the profile has stayed
    // below it for more than kPeakGap of the grid.
    struct Peak {
        int32_t index;
        float value;
    };
    // Every recorded peak opens at a sample of its own, so kLong entries are enough.
    Peak peaks[kLong];
    int32_t peakCount = 0;
    // If kLong were 100, the gap would be 13 and a peak would close at the 14th sample in a row
    // that doesn't exceed it.
    const double gap = kPeakGap * kLong;
    bool open = false;
    Peak best{};
    int32_t below = 0;
    for (int32_t k = 0; k < along; ++k) {
        const float v = profile[k];
        if (!open) {
            if (v > kPeakStart) {
                open = true;
                best = {k, v};
                below = 0;
            }
            continue;
        }
        // A stronger sample inside the gap replaces the peak instead of starting another, so a
        // serif edge close to a stem merges with it. The comparison is strict, so a flat top keeps
        // its first index.
        if (v > best.value) {
            best = {k, v};
            below = 0;
        } else if (++below > gap) {
            peaks[peakCount++] = best;
            open = false;
        }
    }
    // A peak near the end of the grid runs out of samples before its gap is complete and would be
    // lost without this.
    if (open)
        peaks[peakCount++] = best;
    // 4. The wanted strongest, in position order.
    if (peakCount > wanted) {
        // The sort is stable, so of two equally strong peaks the one at the lower position is
        // kept.
        std::stable_sort(peaks, peaks + peakCount, [](const Peak& a, const Peak& b) { return a.value > b.value; });
        peakCount = wanted;
        // Callers take the first entry as the first stem and the last as the top edge, so position
        // order has to be restored. Peaks at 10 (0.3), 40 (0.9) and 80 (0.6) with two wanted end
        // up as 40, 80.
        std::sort(peaks, peaks + peakCount, [](const Peak& a, const Peak& b) { return a.index < b.index; });
    }
    for (int32_t k = 0; k < peakCount && k < kMaxEdges; ++k)
        edges.position[edges.count++] = float(peaks[k].index) / float(kLong);
    return edges;
}

// The character classes of the analysis: stems wanted, horizontal edges
// wanted, and whether the top zone is the x-height.
struct ClassInfo {
    int32_t stems, edges;
    bool xHeight;
};
// Indexed by the class number from kClassRanges. A count of 0 means that nothing is measured on
// the glyph and the font's own value is used: 'm' is class 11 and looks for three stems, while 'z'
// is class 10 and takes both stem and x-height from the zones.
constexpr ClassInfo kClasses[14] = {
    {0, 0, false},                                                            // unused
    {1, 0, false}, {2, 1, false}, {0, 2, false}, {0, 0, false}, {1, 1, false}, {0, 1, false}, {1, 2, false},
    {1, 0, true},  {2, 0, true},  {0, 0, true},  {3, 0, true},  {2, 0, false}, {1, 0, false},
};

// Both ends are inclusive. cls indexes kClasses without a check, so it must stay below 14.
struct Range {
    char32_t first, last;
    uint8_t cls;
};
// Every character not listed is class 4.
constexpr Range kClassRanges[] = {
    // ASCII
    {'!', '!', 1}, {'"', '"', 2}, {'#', '#', 3}, {'$', '$', 1}, {'%', '%', 12}, {'(', '*', 1}, {'+', '+', 5},
    {',', ',', 1}, {'-', '-', 6}, {'.', '.', 1}, {'0', '0', 12}, {'1', '1', 1}, {'4', '5', 1}, {':', ';', 7},
    {'=', '=', 3}, {'?', '@', 1}, {'B', 'B', 12}, {'C', 'C', 1}, {'D', 'D', 12}, {'E', 'G', 1}, {'H', 'H', 12},
    {'I', 'K', 1}, {'M', 'O', 12}, {'P', 'P', 1}, {'Q', 'Q', 12}, {'R', 'R', 1}, {'T', 'T', 1}, {'U', 'U', 12},
    {'Y', 'Y', 1}, {'[', '[', 1}, {']', ']', 1}, {'^', '_', 6}, {'`', '`', 5}, {'a', 'g', 8}, {'h', 'h', 9},
    {'i', 'k', 8}, {'l', 'l', 10}, {'m', 'm', 11}, {'n', 'o', 9}, {'p', 'r', 8}, {'s', 's', 10}, {'t', 't', 8},
    {'u', 'u', 9}, {'v', 'z', 10}, {'{', '}', 1}, {'~', '~', 6},
    // Latin-1
    {0xA1, 0xA1, 1}, {0xA2, 0xA2, 8}, {0xA3, 0xA3, 1}, {0xA4, 0xA4, 12}, {0xA5, 0xA6, 1}, {0xA7, 0xA7, 12},
    {0xA8, 0xA8, 2}, {0xA9, 0xA9, 1}, {0xAC, 0xAC, 5}, {0xAD, 0xAD, 6}, {0xAE, 0xAE, 1}, {0xAF, 0xAF, 6},
    {0xB1, 0xB1, 7}, {0xB4, 0xB4, 1}, {0xB5, 0xB5, 9}, {0xB6, 0xB6, 1}, {0xB7, 0xB7, 5}, {0xB9, 0xB9, 1},
    {0xBF, 0xBF, 1}, {0xC6, 0xCF, 1}, {0xD0, 0xD6, 12}, {0xD8, 0xDC, 12}, {0xDD, 0xDD, 1}, {0xDE, 0xDE, 8},
    {0xDF, 0xDF, 12}, {0xE0, 0xE5, 8}, {0xE6, 0xE6, 9}, {0xE7, 0xF0, 8}, {0xF1, 0xF6, 9}, {0xF7, 0xF7, 5},
    {0xF8, 0xFC, 9}, {0xFD, 0xFE, 8}, {0xFF, 0xFF, 10},
    // Latin Extended-A and B
    {0x0101, 0x0101, 8}, {0x0103, 0x0103, 8}, {0x0105, 0x0105, 8}, {0x0106, 0x0106, 1}, {0x0107, 0x0107, 8},
    {0x0108, 0x0108, 1}, {0x0109, 0x0109, 8}, {0x010A, 0x010A, 1}, {0x010B, 0x010B, 8}, {0x010C, 0x010C, 1},
    {0x010D, 0x010D, 8}, {0x010E, 0x010E, 12}, {0x010F, 0x010F, 8}, {0x0110, 0x0110, 12}, {0x0111, 0x0111, 8},
    {0x0112, 0x0112, 1}, {0x0113, 0x0113, 8}, {0x0114, 0x0114, 1}, {0x0115, 0x0115, 8}, {0x0116, 0x0116, 1},
    {0x0117, 0x0117, 8}, {0x0118, 0x0118, 1}, {0x0119, 0x0119, 8}, {0x011A, 0x011A, 1}, {0x011B, 0x011B, 8},
    {0x011C, 0x011C, 1}, {0x011D, 0x011D, 8}, {0x011E, 0x011E, 1}, {0x011F, 0x011F, 8}, {0x0120, 0x0120, 1},
    {0x0121, 0x0121, 8}, {0x0122, 0x0122, 1}, {0x0123, 0x0123, 8}, {0x0124, 0x0124, 12}, {0x0125, 0x0125, 9},
    {0x0126, 0x0126, 12}, {0x0127, 0x0127, 9}, {0x0128, 0x0128, 1}, {0x0129, 0x0129, 8}, {0x012A, 0x012A, 1},
    {0x012B, 0x012B, 8}, {0x012C, 0x012C, 1}, {0x012D, 0x012D, 8}, {0x012E, 0x012E, 1}, {0x012F, 0x012F, 8},
    {0x0130, 0x0130, 1}, {0x0131, 0x0131, 8}, {0x0132, 0x0132, 12}, {0x0133, 0x0133, 9}, {0x0134, 0x0134, 1},
    {0x0135, 0x0135, 8}, {0x0136, 0x0136, 1}, {0x0137, 0x0138, 8}, {0x0139, 0x0139, 1}, {0x013A, 0x013A, 8},
    {0x013B, 0x013B, 1}, {0x013C, 0x013C, 8}, {0x013D, 0x013D, 1}, {0x013E, 0x013E, 8}, {0x013F, 0x013F, 1},
    {0x0140, 0x0140, 8}, {0x0141, 0x0141, 1}, {0x0142, 0x0142, 8}, {0x0143, 0x0143, 12}, {0x0144, 0x0144, 9},
    {0x0145, 0x0145, 12}, {0x0146, 0x0146, 9}, {0x0147, 0x0147, 12}, {0x0148, 0x0149, 9}, {0x014A, 0x014A, 12},
    {0x014B, 0x014B, 9}, {0x014C, 0x014C, 12}, {0x014D, 0x014D, 9}, {0x014E, 0x014E, 12}, {0x014F, 0x014F, 9},
    {0x0150, 0x0150, 12}, {0x0151, 0x0151, 9}, {0x0152, 0x0152, 12}, {0x0153, 0x0153, 9}, {0x0154, 0x0154, 1},
    {0x0155, 0x0155, 8}, {0x0156, 0x0156, 1}, {0x0157, 0x0157, 8}, {0x0158, 0x0158, 1}, {0x0159, 0x0159, 8},
    {0x015B, 0x015B, 10}, {0x015D, 0x015D, 10}, {0x015F, 0x015F, 10}, {0x0161, 0x0161, 10}, {0x0162, 0x0162, 1},
    {0x0163, 0x0163, 8}, {0x0164, 0x0164, 1}, {0x0165, 0x0165, 8}, {0x0166, 0x0166, 1}, {0x0167, 0x0167, 8},
    {0x0168, 0x0168, 12}, {0x0169, 0x0169, 9}, {0x016A, 0x016A, 12}, {0x016B, 0x016B, 9}, {0x016C, 0x016C, 12},
    {0x016D, 0x016D, 9}, {0x016E, 0x016E, 12}, {0x016F, 0x016F, 9}, {0x0170, 0x0170, 12}, {0x0171, 0x0171, 9},
    {0x0172, 0x0172, 12}, {0x0173, 0x0173, 9}, {0x0175, 0x0175, 10}, {0x0176, 0x0176, 1}, {0x0177, 0x0177, 10},
    {0x0178, 0x0178, 1}, {0x017A, 0x017A, 10}, {0x017C, 0x017C, 10}, {0x017E, 0x017E, 10}, {0x017F, 0x017F, 8},
    {0x018F, 0x018F, 1}, {0x0192, 0x0192, 8}, {0x01A0, 0x01A0, 12}, {0x01A1, 0x01A1, 9}, {0x01AF, 0x01AF, 12},
    {0x01B0, 0x01B0, 9}, {0x01CE, 0x01CE, 8}, {0x01CF, 0x01CF, 1}, {0x01D0, 0x01D0, 8}, {0x01D1, 0x01D1, 12},
    {0x01D2, 0x01D2, 9}, {0x01D3, 0x01D3, 12}, {0x01D4, 0x01D4, 9}, {0x01D5, 0x01D5, 12}, {0x01D6, 0x01D6, 9},
    {0x01D7, 0x01D7, 12}, {0x01D8, 0x01D8, 9}, {0x01D9, 0x01D9, 12}, {0x01DA, 0x01DA, 9}, {0x01DB, 0x01DB, 12},
    {0x01DC, 0x01DC, 9}, {0x01FB, 0x01FB, 8}, {0x01FC, 0x01FC, 1}, {0x01FD, 0x01FD, 9}, {0x01FE, 0x01FE, 12},
    {0x01FF, 0x01FF, 9},
    // Hebrew, Arabic, Devanagari, Thai, presentation forms
    {0x05D0, 0x05F4, 12}, {0x0600, 0x06FF, 13}, {0x0750, 0x077F, 13}, {0x0900, 0x097F, 12}, {0x0E01, 0x0E30, 12},
    {0x0E32, 0x0E33, 12}, {0x0E40, 0x0E46, 12}, {0x0E4F, 0x0E5B, 12}, {0xFB1F, 0xFB4F, 12}, {0xFB50, 0xFDFF, 13},
    {0xFE70, 0xFEFF, 13},
};

// The first matching row wins. A negative character turns into a huge unsigned value, matches no
// row and gets class 4, as 'A' does.
int32_t classOf(int32_t c)
{
    for (const Range& r : kClassRanges)
        if (char32_t(c) >= r.first && char32_t(c) <= r.last)
            return r.cls;
    return 4;
}

enum class Script { Latin, Arabic, Devanagari, Hebrew, Thai };
// Selects only the baseline and the fallback height; what is measured depends on the class. The
// Thai range is wider than the Thai rows of kClassRanges, so 0x0E31 is class 4 but still uses the
// Thai base. Any character outside the listed blocks counts as Latin.
Script scriptOf(int32_t c)
{
    const uint32_t u = uint32_t(c);
    if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF)
        || (u >= 0xFE70 && u <= 0xFEFF))
        return Script::Arabic;
    if (u >= 0x0900 && u <= 0x097F)
        return Script::Devanagari;
    if ((u >= 0x05D0 && u <= 0x05F4) || (u >= 0xFB1F && u <= 0xFB4F))
        return Script::Hebrew;
    if (u >= 0x0E01 && u <= 0x0E5B)
        return Script::Thai;
    return Script::Latin;
}

float baseOf(const FontAlignmentZones& z, Script s)
{
    switch (s) {
    case Script::Arabic:
        return z.arabicBase;
    case Script::Devanagari:
        return z.devanagariBase;
    case Script::Hebrew:
        return z.hebrewBase;
    case Script::Thai:
        return z.thaiBase;
    default:
        return z.latinBase;
    }
}

// One reference glyph of the font analysis, prepared; its outline is
// released when the reference goes.
struct Reference {
    // Owns the fetched outline and its prepared form for one loop pass of analyzeFont. It must not
    // be copied, since each copy would release both again.
    DistanceFieldRasterizer& rasterizer;
    void* font;
    ReleaseGlyphOutline release;
    GlyphOutline* outline;
    PreparedGlyphOutline* prepared = nullptr;
    // With no fetch callback or no glyph for the character, outline and prepared both stay null,
    // and analyzeFont leaves the matching zone at its initial value.
    Reference(DistanceFieldRasterizer& r, void* f, FetchGlyphOutline fetch, ReleaseGlyphOutline rel, int32_t c)
        : rasterizer(r), font(f), release(rel), outline(fetch ? fetch(f, c) : nullptr)
    {
        if (outline)
            prepared = rasterizer.prepareOutline(outline);
    }
    ~Reference()
    {
        // The prepared form is made from the outline, so it goes first.
        rasterizer.freePrepared(prepared);
        if (outline && release)
            release(font, outline);
    }
    bool stroked() const { return outline && outline->kind == OutlineKind::Stroked; }
    // Reads outline without a test, so call it only after stroked() has returned true. Half the
    // stroke lies below the path: yMin 10 with a width of 4 gives 8.
    float strokeBottom() const { return outline->yMin - outline->strokeWidth / 2; }
};

} // namespace

// Returns null only when the allocation fails; a font lacking some reference glyphs still gets
// zones. The bases are measured first because the heights are taken relative to them. The caller
// hands the result back through freeFontZones.
FontAlignmentZones* DistanceFieldRasterizer::analyzeFont(void* font, FetchGlyphOutline fetch,
                                                         ReleaseGlyphOutline release)
{
    // One block holds the zones, then kShort * kLong floats of grid, then kLong floats of profile,
    // so a single free releases everything.
    const size_t bytes = sizeof(FontAlignmentZones) + sizeof(float) * (size_t(kShort) * kLong + kLong);
    void* block = m_memory->allocate(m_memory, bytes);
    if (!block)
        return nullptr;
    auto* z = new (block) FontAlignmentZones;
    z->grid = reinterpret_cast<float*>(z + 1);
    z->profile = z->grid + size_t(kShort) * kLong;
    // The script bases: the bottoms of stroked reference glyphs.
    struct BaseRef {
        int32_t character;
        float FontAlignmentZones::*field;
    };
    for (BaseRef b : {BaseRef{'Z', &FontAlignmentZones::latinBase}, BaseRef{0x0637, &FontAlignmentZones::arabicBase},
                      BaseRef{0x05D1, &FontAlignmentZones::hebrewBase}, BaseRef{0x0E1A, &FontAlignmentZones::thaiBase}}) {
        Reference r(*this, font, fetch, release, b.character);
        if (r.stroked())
            z->*b.field = r.strokeBottom();
    }
    // Stems: the first vertical edge.
    for (auto [c, field] : {std::pair{int32_t('l'), &FontAlignmentZones::stemSmall},
                            std::pair{int32_t('L'), &FontAlignmentZones::stemCapital}}) {
        Reference r(*this, font, fetch, release, c);
        if (!r.prepared)
            continue;
        // Only the strongest vertical edge is requested, which for these letters is expected to be
        // the right side of the stem.
        Edges e = findEdges(*this, *z, *r.prepared, Axis::Vertical, 1);
        // Undoes the mapping into the box: position 0.5 with offsetX 0.1 and scale 0.004 is 100 in
        // outline units.
        if (e.count > 0)
            z->*field = (e.position[0] - r.prepared->offsetX) / r.prepared->scale;
    }
    // Heights above the script's base: the nth horizontal edge.
    struct HeightRef {
        int32_t character;
        // Edges are tops of bars, counted from the bottom. In 'z' the first is the top of the
        // lower bar and the second the top of the upper bar, which is the height wanted.
        int32_t edge;  // 1-based
        float FontAlignmentZones::*base;
        float FontAlignmentZones::*field;
    };
    for (HeightRef h : {HeightRef{'z', 2, &FontAlignmentZones::latinBase, &FontAlignmentZones::xHeight},
                        HeightRef{'Z', 2, &FontAlignmentZones::latinBase, &FontAlignmentZones::capHeight},
                        HeightRef{0x0915, 1, &FontAlignmentZones::devanagariBase, &FontAlignmentZones::devanagariHeight},
                        HeightRef{0x05D3, 1, &FontAlignmentZones::hebrewBase, &FontAlignmentZones::hebrewHeight},
                        HeightRef{0x0E1E, 1, &FontAlignmentZones::thaiBase, &FontAlignmentZones::thaiHeight}}) {
        Reference r(*this, font, fetch, release, h.character);
        if (!r.prepared)
            continue;
        Edges e = findEdges(*this, *z, *r.prepared, Axis::Horizontal, h.edge);
        // With fewer edges than needed, the last one found would be the wrong bar, so the zone is
        // left as it was.
        if (e.count < h.edge)
            continue;
        const PreparedGlyphOutline& p = *r.prepared;
        const float height = (e.position[h.edge - 1] - (p.offsetY + p.scale * (z->*h.base))) / p.scale;
        // A height under 70 percent of the glyph's own extent is taken for an inner edge and
        // stored as 0: with an extent of 700 the limit is 490, so 300 is discarded and 500 is
        // kept.
        z->*h.field = height < 0.7f * (r.outline->yMax - r.outline->yMin) ? 0.0f : height;
    }
    return z;
}

void DistanceFieldRasterizer::freeFontZones(FontAlignmentZones* zones)
{
    if (zones)
        m_memory->free(m_memory, zones);
}

void DistanceFieldRasterizer::analyzeGlyph(FontAlignmentZones* zones, GlyphOutline* outline)
{
    if (!outline)
        return;
    // Cleared before any early return, so a glyph that can't be analysed doesn't keep values from
    // an earlier run.
    outline->alignment = {};
    if (!zones)
        return;
    // 1 and 2. Class and script.
    const int32_t c = outline->character;
    const ClassInfo info = kClasses[classOf(c)];
    const Script script = scriptOf(c);
    // 3. The prepared outline.
    PreparedGlyphOutline* p = prepareOutline(outline);
    if (!p)
        return;
    const float s = p->scale;
    // In outline units: 0 is the first stem edge, 1 the script's baseline, 2 the distance from the
    // first stem edge to the second, 3 the height of the top zone above the baseline.
    float value[4] = {};
    // 4. Stems.
    Edges stems;
    if (info.stems > 0)
        stems = findEdges(*this, *zones, *p, Axis::Vertical, info.stems);
    if (stems.count > 0) {
        value[0] = (stems.position[0] - p->offsetX) / s;
        // The third stem of class 11 isn't stored. Asking for it still matters: with only two
        // wanted, a weak middle stem of 'm' could be dropped and the distance would span the whole
        // letter.
        value[2] = stems.count >= 2 ? (stems.position[1] - stems.position[0]) / s : 0;
        if (s * value[2] < 0.13f)
            value[2] = 0;
    } else {
        // No stem was wanted or found, so the font's stem from 'l' or 'L' stands in.
        value[0] = info.xHeight ? zones->stemSmall : zones->stemCapital;
        value[2] = 0;
    }
    // 5. The script's baseline.
    value[1] = baseOf(*zones, script);
    // 6. The top zone.
    Edges tops;
    if (info.edges > 0)
        tops = findEdges(*this, *zones, *p, Axis::Horizontal, info.edges);
    if (tops.count > 0) {
        // The highest edge found. Class 3 asks for two edges so that '=' is measured at its upper
        // bar.
        const float edge = tops.position[tops.count - 1];
        value[3] = std::fabs(edge - (p->offsetY + value[1] * s)) / s;
        // Compared in box units: an edge at 0.2 over a baseline at 0.1 is only 0.1 away and
        // becomes 0. The underscore is exempt because its bar normally lies close to the baseline.
        if (s * value[3] < 0.13f && c != '_')
            value[3] = 0;
    } else {
        // The x-height flag is tested before the script, which works because only Latin rows use
        // the classes that set it. Arabic has no height of its own and ends up with the cap
        // height.
        value[3] = info.xHeight                    ? zones->xHeight
                   : script == Script::Devanagari  ? zones->devanagariHeight
                   : script == Script::Hebrew      ? zones->hebrewHeight
                   : script == Script::Thai        ? zones->thaiHeight
                                                   : zones->capHeight;
    }
    freePrepared(p);
    // 7. In em units, encoded.
    for (int k = 0; k < 4; ++k)
        outline->alignment.values[k] = encodeHalfFloat(value[k] / outline->emScale);
    // Set only once all four values are stored, and also when some of them came from the font's
    // zones.
    outline->alignment.flags = alignmentflags::kX | alignmentflags::kY;
}

} // namespace fontengine::distance
