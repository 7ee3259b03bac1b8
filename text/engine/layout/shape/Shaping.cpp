#include "text/engine/layout/shape/Shaping.h"

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/opentype/ShapePlan.h"

#include <cstring>

namespace textlayout {

using fontengine::FontFace;
using fontengine::UnicodeProps;

namespace {

// Characters a face may lack that are drawn as its space glyph: the advance
// is another character's glyph advance when 'like' is set and the face has
// it, else size / divisor (divisor 0: no advance).
struct SubstituteSpace {
    uint32_t character;
    uint32_t like;
    int32_t divisor;
};
constexpr SubstituteSpace kSubstituteSpaces[] = {
    {0x00A0, 0x0020, 1}, {0x2000, 0, 2},      {0x2001, 0, 1}, {0x2002, 0, 2},      {0x2003, 0, 1},
    {0x2004, 0, 3},      {0x2005, 0, 4},      {0x2006, 0, 6}, {0x2007, 0x0030, 1}, {0x2008, 0x002E, 1},
    {0x2009, 0, 8},      {0x200A, 0, 24},     {0x200B, 0, 0}, {0x202F, 0, 8},      {0x205F, 0, 5},
    {0x3000, 0, 1},
};
static_assert(sizeof(kSubstituteSpaces) / sizeof(kSubstituteSpaces[0]) == 16);

// Every one of them is U+00A0, U+3000 or in the general punctuation block:
// the characters a face lacks are mostly elsewhere and are answered at once.
constexpr bool maySubstitute(uint32_t c) { return c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x205F); }
constexpr bool allMaySubstitute()
{
    for (const SubstituteSpace& s : kSubstituteSpaces)
        if (!maySubstitute(s.character))
            return false;
    return true;
}
static_assert(allMaySubstitute());

const SubstituteSpace* substituteSpace(uint32_t c)
{
    if (!maySubstitute(c))
        return nullptr;
    for (const SubstituteSpace& s : kSubstituteSpaces)
        if (s.character == c)
            return &s;
    return nullptr;
}

bool isLineEnd(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029; }

int32_t defaultPrepare(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    return buffer.applyControlCharacters(start, end, 15, 0);
}

int32_t defaultShape(GlyphBuffer& buffer, int32_t start, int32_t end, Fixed11 deviceResolution)
{
    const uint32_t script = openTypeScriptTag(int32_t(buffer.shaping(start, ShapingFlag::Script)));
    return applyGenericFeatures(buffer, start, end, script, nullptr, nullptr, deviceResolution);
}

constexpr ScriptShaper kDefaultShaper{defaultPrepare, defaultShape};

// Whether glyphs of script code 'other' may join a stretch shaped under
// script code 'script' in this face: the same script tag, or tags whose
// features in both tables are the same. A face that cannot tell keeps them
// apart.
bool shapesAlike(const GlyphBuffer& b, int32_t s, uint32_t script, uint32_t other)
{
    const uint32_t tag = openTypeScriptTag(int32_t(script));
    const uint32_t otherTag = openTypeScriptTag(int32_t(other));
    if (tag == otherTag)
        return true;
    FontFace* face = b.face(s);
    const uint32_t language = languageTagOf(b, s);
    uint32_t error = 0;
    return opentype::sameFeatures(face, &error, opentype::kTagGSUB, tag, otherTag, language) &&
           opentype::sameFeatures(face, &error, opentype::kTagGPOS, tag, otherTag, language) && !error;
}

// The end of the stretch from s: equal size, face, locale, rotation,
// vertical shift and baseline bytes, and a script that shapes alike.
int32_t stretchEnd(const GlyphBuffer& b, int32_t s, int32_t limit)
{
    const GlyphFormat& f = b.format(s);
    const uint32_t script = b.shaping(s, ShapingFlag::Script);
    uint32_t alike = script;  // the last other script found to shape alike
    int32_t e = s + 1;
    while (e < limit) {
        const GlyphFormat& g = b.format(e);
        if (b.size(e) != b.size(s) || b.face(e) != b.face(s) || b.locale(e) != b.locale(s) ||
            rotationOf(b, e) != rotationOf(b, s) || g.verticalShift != f.verticalShift ||
            g.alignmentBaseline != f.alignmentBaseline || g.dominantBaseline != f.dominantBaseline)
            break;
        const uint32_t other = b.shaping(e, ShapingFlag::Script);
        if (other != script && other != alike) {
            if (!shapesAlike(b, s, script, other))
                break;
            alike = other;
        }
        ++e;
    }
    return e;
}

// One side of a cursive chain from its root r: each glyph loses its y
// advance t and gains the running offset o, added before t is (addFirst)
// or after. A glyph the chain only passes (one the cursive lookup skipped
// and nothing attached, so still a root of its own) keeps its placement.
void walkChain(GlyphBuffer& b, int32_t r, int32_t step, int32_t limit, int32_t o, bool addFirst)
{
    // Backward the position before the current glyph is attached; forward the next one.
    for (int32_t g = r; step < 0 ? g > limit : g + 1 < limit;) {
        if (!b.positionFlag(step < 0 ? g : g + 1, PositionFlag::CursiveAttached))
            break;
        g += step;
        const GlyphFormat& f = b.format(g);
        const int32_t t = f.yAdvance;
        const bool follows = !b.shaping(g, ShapingFlag::CursiveRoot);
        int32_t y = f.yPlacement;
        if (addFirst) {
            y += follows ? o : 0;
            o += t;
        } else {
            o += t;
            y += follows ? o : 0;
        }
        b.setMetrics(g, f.xPlacement, y, b.advance(g), 0);
    }
}

// Moves the y advances of each cursive chain into y placements. A root
// linked on both sides lies inside another glyph's chain: it walks none of
// its own and keeps its placement.
void resolveCursiveChains(GlyphBuffer& b, int32_t start, int32_t end)
{
    for (int32_t r = start; r < end; ++r) {
        if (!b.shaping(r, ShapingFlag::CursiveRoot))
            continue;
        const bool linkedBefore = r > start && b.positionFlag(r, PositionFlag::CursiveAttached);
        const bool linkedAfter = r + 1 < end && b.positionFlag(r + 1, PositionFlag::CursiveAttached);
        if (linkedBefore && linkedAfter)
            continue;  // passed by a walk, which takes its y advance
        const GlyphFormat& root = b.format(r);
        if (!linkedBefore && !linkedAfter && root.yAdvance == 0 && root.yPlacement == 0)
            continue;  // a glyph of no chain, already on its baseline: nothing moves
        const int32_t d = root.yAdvance - root.yPlacement;
        b.setMetrics(r, root.xPlacement, 0, b.advance(r), 0);
        const bool odd = (b.flag(r, GlyphFlag::ResolvedLevel) & 1) != 0;
        walkChain(b, r, -1, start, odd ? d : 0, odd);
        walkChain(b, r, +1, end, odd ? 0 : d, !odd);
    }
}

// The faces a fallback registry gives for one kind of cluster, kept across
// runs: clusters mostly share script, block, locale and client data,
// so after the first each costs one cmap lookup per face tried. faces is
// the prefix of the iterator's walk in order; the walk goes on from there
// when none of them maps a cluster.
struct FallbackCache {
    static constexpr int32_t kFaces = 16;
    FallbackFontRegistry* registry = nullptr;
    int32_t script = -1;
    int32_t block = -1;
    const fontengine::LocaleEntry* locale = nullptr;
    uint8_t clientData[kClientDataSize] = {};
    FallbackFontIterator walk;
    FontFace* faces[kFaces] = {};
    int32_t count = 0;
    int32_t walked = 0;  // faces the walk has given, cached or not
};

// A paragraph's runs take turns among a few kinds of cluster (kanji, kana
// and punctuation in Japanese, the punctuation taking the script of the
// text around it): one cache per kind for the whole shaping call, the one
// used longest ago giving way to a new kind. Eight leave room for the five
// kinds of a Japanese paragraph and the four of a Chinese one.
struct FallbackCaches {
    static constexpr int32_t kKinds = 8;
    FallbackCache kinds[kKinds];
    uint32_t lastUse[kKinds] = {};
    uint32_t clock = 0;
    int32_t lastSlot = 0;  // the kind the cluster before was
    // The block classes of the code points met, by their low bits.
    struct Block {
        uint32_t code = 0xFFFFFFFF;
        int32_t blockClass = -1;
    };
    Block blocks[64];

    int32_t blockClass(uint32_t code)
    {
        Block& b = blocks[code & 63];
        if (b.code != code)
            b = {code, fallbackBlockClass(code)};
        return b.blockClass;
    }
};

int32_t mapWithFallback(GlyphBuffer& b, int32_t start, int32_t end, FallbackFontRegistry* registry,
                        FallbackCaches& caches)
{
    const int32_t script = int32_t(b.shaping(start, ShapingFlag::Script));
    const int32_t block = caches.blockClass(b.code(start));
    const fontengine::LocaleEntry* locale = b.locale(start);
    const uint8_t* clientData = b.clientData(start);
    const auto holds = [&](const FallbackCache& cache) {
        return cache.registry == registry && cache.script == script && cache.block == block &&
               cache.locale == locale && std::memcmp(cache.clientData, clientData, kClientDataSize) == 0;
    };
    int32_t slot = holds(caches.kinds[caches.lastSlot]) ? caches.lastSlot : -1;
    for (int32_t k = 0; k < FallbackCaches::kKinds && slot < 0; ++k)
        if (holds(caches.kinds[k]))
            slot = k;
    if (slot < 0) {
        slot = 0;
        for (int32_t k = 1; k < FallbackCaches::kKinds; ++k)
            if (caches.lastUse[k] < caches.lastUse[slot])
                slot = k;
        FallbackCache& cache = caches.kinds[slot];
        cache.registry = registry;
        cache.script = script;
        cache.block = block;
        cache.locale = locale;
        std::memcpy(cache.clientData, clientData, kClientDataSize);
        cache.walk.start(registry, script, b.code(start), locale, cache.clientData);
        cache.count = 0;
        cache.walked = 0;
    }
    caches.lastUse[slot] = ++caches.clock;
    caches.lastSlot = slot;
    FallbackCache& cache = caches.kinds[slot];
    const auto mapWith = [&](FontFace* face) {
        const int32_t n = b.mapCluster(start, end, face);
        for (int32_t k = start; k < start + n; ++k)
            b.setFlag(k, GlyphFlag::MappedThroughFallback, 1);
        return n;
    };
    for (int32_t k = 0; k < cache.count && !b.error(); ++k)
        if (const int32_t n = mapWith(cache.faces[k]))
            return n;
    // Past a full cache a new walk skips the faces already given.
    FallbackFontIterator restarted;
    FallbackFontIterator* walk = &cache.walk;
    int32_t skip = 0;
    if (cache.walked > cache.count) {
        restarted.start(registry, script, b.code(start), locale, cache.clientData);
        walk = &restarted;
        skip = cache.count;
    }
    while (walk->hasNext() && !b.error()) {
        FontFace* face = walk->next();
        if (!face)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        if (walk == &cache.walk) {
            ++cache.walked;
            if (cache.count < FallbackCache::kFaces)
                cache.faces[cache.count++] = face;
        }
        if (const int32_t n = mapWith(face))
            return n;
    }
    return 0;
}

// The last scaled answers by value, size and units per em: a paragraph
// repeats a few advances and extents, so its stretches share one table for
// the whole shaping call and look their answers up before dividing again.
struct ScaledAnswers {
    struct Scaled {
        int32_t units = 0;  // 0: empty (a zero scales to zero unasked)
        int32_t unitsPerEm = 0;
        Fixed11 size = 0;
        Fixed11 value = 0;
    };
    Scaled kept[32];
};

// Font units to the glyphs' size, with the first face's units per em;
// substitute spaces are already in pixels.
void scaleStretch(GlyphBuffer& b, int32_t start, int32_t end, ScaledAnswers& answers)
{
    FontFace* face = b.face(start);
    const int32_t unitsPerEm = FontFace::unitsPerEm(face);
    if (unitsPerEm <= 0) {
        b.setError(kShapingNoFace);
        return;
    }
    for (int32_t i = start; i < end; ++i) {
        if (b.kind(i) == GlyphKind::SubstituteSpace)
            continue;
        const Fixed11 size = b.size(i);
        auto scaled = [&](int32_t v) {
            if (!v)
                return Fixed11(0);
            ScaledAnswers::Scaled& kept = answers.kept[uint32_t(v) & 31];
            if (kept.units != v || kept.size != size || kept.unitsPerEm != unitsPerEm)
                kept = {v, unitsPerEm, size, scaleFontUnits(v, size, unitsPerEm)};
            return kept.value;
        };
        if (!b.hasOwnFormat(i)) {
            // The shared format: no placements, y advance or leading extent to scale.
            b.setMetrics(i, 0, 0, scaled(b.advance(i)), 0);
            b.setExtents(i, 0, scaled(b.entry(i).trailingExtent));
            continue;
        }
        const GlyphFormat& f = b.format(i);
        const Fixed11 leading = scaled(f.leadingExtent);
        const Fixed11 trailing = scaled(b.entry(i).trailingExtent);
        b.setMetrics(i, scaled(f.xPlacement), scaled(f.yPlacement), scaled(b.advance(i)), scaled(f.yAdvance));
        b.setExtents(i, leading, trailing);
    }
}

// The run of one script and level from i, prepared by its shaper and its
// clusters mapped to glyphs (through the fallback lists where the face
// lacks them); returns the run's end, 'end' moved by what the run gained or
// lost.
int32_t prepareAndMap(GlyphBuffer& b, int32_t i, int32_t& end, const ScriptShaper& shaper,
                      FallbackFontRegistry* registry, FallbackCaches& ownCaches, FallbackCaches& globalCaches)
{
    const uint32_t script = b.shaping(i, ShapingFlag::Script);
    const uint32_t level = b.flag(i, GlyphFlag::ResolvedLevel);
    int32_t runEnd = i + 1;
    while (runEnd < end && b.kind(runEnd) <= GlyphKind::SubstituteSpace &&
           b.shaping(runEnd, ShapingFlag::Script) == script && b.flag(runEnd, GlyphFlag::ResolvedLevel) == level)
        ++runEnd;
    const int32_t prepared = shaper.prepare(b, i, runEnd);
    end += prepared - runEnd;
    runEnd = prepared;
    for (int32_t c = i; c < runEnd && !b.error();) {
        if (b.kind(c) != GlyphKind::Character) {
            ++c;
            continue;
        }
        const int32_t a = b.atomEnd(c, runEnd);
        const int32_t before = b.count();
        int32_t n = b.mapCluster(c, a, b.face(c));
        if (!n && b.fallback(c))
            n = mapWithFallback(b, c, a, b.fallback(c), ownCaches);
        if (!n && registry && !b.error())
            n = mapWithFallback(b, c, a, registry, globalCaches);
        if (!n && !b.error()) {
            uint32_t error = 0;
            for (int32_t g = c; g < a; ++g) {
                FontFace* own = b.face(g);
                b.setCode(g, own ? own->glyphForChar(&error, b.code(g)) : 0);
                b.setKind(g, GlyphKind::Glyph);
            }
            n = a - c;
        }
        const int32_t delta = b.count() - before;
        runEnd += delta;
        end += delta;
        c += n > 0 ? n : 1;
    }
    return runEnd;
}

} // namespace

bool usableRange(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    if (buffer.error())
        return false;
    if (start < 0 || end > buffer.count() || start > end) {
        buffer.setError(kShapingBadRange);
        return false;
    }
    return true;
}

int32_t shaperSlotOf(int32_t scriptCode)
{
    switch (scriptCode) {
    case 1:
        return 1;  // Arab
    case 26:
        return 2;  // Hebr
    case 4: case 14: case 21: case 22: case 33: case 38: case 43: case 49: case 55: case 56:
        return 3;  // Beng, Deva, Gujr, Guru, Knda, Mlym, Orya, Sinh, Taml, Telu
    case 32:
        return 4;  // Khmr
    case 60: case 34:
        return 5;  // Thai, Laoo
    case 61:
        return 6;  // Tibt
    default:
        return 0;
    }
}

const ScriptShaper& scriptShaper(int32_t slot)
{
    switch (slot) {
    case 1:
        return kArabicShaper;
    case 2:
        return kHebrewShaper;
    case 3:
        return kIndicShaper;
    case 4:
        return kKhmerShaper;
    case 5:
        return kThaiShaper;
    case 6:
        return kTibetanShaper;
    default:
        return kDefaultShaper;
    }
}

int32_t GlyphBuffer::mapCluster(int32_t start, int32_t end, FontFace* face)
{
    if (m_error || !face || start < 0 || end > m_count || start >= end)
        return 0;
    uint32_t error = 0;  // a face that cannot be read simply does not map
    const int32_t n = end - start;
    // 1. One character: its glyph, or the face's space glyph for a substitute space.
    if (n == 1) {
        const uint32_t c = code(start);
        if (uint16_t glyph = face->glyphForChar(&error, c)) {
            setCode(start, glyph);
            setKind(start, GlyphKind::Glyph);
            setFace(start, face);
            return 1;
        }
        const SubstituteSpace* substitute = substituteSpace(c);
        if (!substitute)
            return 0;
        const uint16_t space = face->glyphForChar(&error, 0x20);
        if (!space)
            return 0;
        const Fixed11 size = m_glyphs[start].size;
        Fixed11 advance = 0;
        const uint16_t like = substitute->like ? face->glyphForChar(&error, substitute->like) : 0;
        if (like)
            advance = fixedMulDiv(face->advanceWidth(&error, like), size, face->unitsPerEm());
        else if (substitute->divisor)
            advance = fixedDiv(size, substitute->divisor << 11);
        setCode(start, space);
        setKind(start, GlyphKind::SubstituteSpace);
        setFace(start, face);
        setMetrics(start, 0, 0, advance, 0);
        setExtents(start, 0, advance);
        return 1;
    }
    // 2. Several characters, into scratch glyphs first.
    auto* glyphs = static_cast<uint32_t*>(m_host->allocate(m_host, sizeof(uint32_t) * size_t(n)));
    if (!glyphs) {
        setError(kShapingNoMemory);
        return 0;
    }
    const bool variation = UnicodeProps::isVariationSelector(int32_t(code(start + 1))) != 0;
    bool missing = false;
    int32_t k = 0;
    if (variation) {
        uint32_t glyph = face->glyphForVariation(&error, code(start), code(start + 1));
        if (!glyph)
            glyph = face->glyphForChar(&error, code(start));
        glyphs[0] = glyph;
        glyphs[1] = glyph;
        missing = glyph == 0;
        k = 2;
    }
    for (; k < n; ++k) {
        glyphs[k] = face->glyphForChar(&error, code(start + k));
        missing = missing || glyphs[k] == 0;
    }
    int32_t result = 0;
    if (missing) {
        // The whole cluster composed into one character the face has.
        auto* points = reinterpret_cast<int32_t*>(glyphs);
        for (k = 0; k < n; ++k)
            points[k] = int32_t(code(start + k));
        const int32_t composed = UnicodeProps::compose(points, n);
        const uint16_t glyph = composed >= 0 ? face->glyphForChar(&error, uint32_t(composed)) : 0;
        if (glyph) {
            mergeRange(start, end, glyph);
            if (!m_error) {
                setKind(start, GlyphKind::Glyph);
                setFace(start, face);
                result = 1;
            }
        }
    } else {
        for (k = 0; k < n; ++k) {
            setCode(start + k, glyphs[k]);
            setKind(start + k, GlyphKind::Glyph);
            setFace(start + k, face);
        }
        result = n;
        if (variation) {
            mergeRange(start, start + 2, glyphs[0]);
            result = m_error ? 0 : n - 1;
        }
    }
    m_host->free(m_host, glyphs);
    return result;
}

int32_t GlyphBuffer::mapClusterWithFallback(int32_t start, int32_t end, FallbackFontRegistry* registry)
{
    if (m_error || !registry || start < 0 || end > m_count || start >= end)
        return 0;
    FallbackCaches caches;
    return mapWithFallback(*this, start, end, registry, caches);
}

int32_t GlyphBuffer::applyControlCharacters(int32_t start, int32_t end, uint32_t zwjFlags, uint32_t zwnjFlags)
{
    if (!usableRange(*this, start, end))
        return end;
    for (int32_t i = start; i < end && !m_error;) {
        if (kind(i) != GlyphKind::Character) {
            ++i;
            continue;
        }
        int32_t a = atomEnd(i, end);
        // Printable ASCII alone in its cluster, left to right, has nothing to change.
        if (a == i + 1 && code(i) - 0x20 < 0x5F && !(flag(i, GlyphFlag::ResolvedLevel) & 1)) {
            i = a;
            continue;
        }
        // 1. A line end anywhere in the cluster: spaces, all but the first zero-width.
        bool lineEnd = false;
        for (int32_t k = i; k < a; ++k)
            lineEnd = lineEnd || (kind(k) == GlyphKind::Character && isLineEnd(code(k)));
        if (lineEnd) {
            for (int32_t k = i; k < a; ++k) {
                setCode(k, 0x20);
                if (k > i)
                    setFlag(k, GlyphFlag::ZeroWidth, 1);
            }
            i = a;
            continue;
        }
        for (int32_t k = i; k < a && !m_error;) {
            const uint32_t c = code(k);
            // Printable ASCII is never ignorable: most text skips the table.
            const bool control = c < 0x20 || (c >= 0x7F && UnicodeProps::isDefaultIgnorable(int32_t(c)) &&
                                              !UnicodeProps::isVariationSelector(int32_t(c)));
            if (!control) {
                // 3. Mirroring at odd levels.
                if (flag(k, GlyphFlag::ResolvedLevel) & 1)
                    setCode(k, uint32_t(UnicodeProps::mirror(int32_t(c))));
                ++k;
                continue;
            }
            // 2. A control: zero-width, merged into the character before it
            // where no break may come between them, else a space.
            setFlag(k, GlyphFlag::Control, 1);
            setFlag(k, GlyphFlag::ZeroWidth, 1);
            const uint32_t ligatureFlags = c == 0x200D ? zwjFlags : zwnjFlags;
            const bool joiner = c == 0x200D || c == 0x200C;
            if (k > start && flag(k, GlyphFlag::ResolvedLevel) == flag(k - 1, GlyphFlag::ResolvedLevel) &&
                positionFlag(k, PositionFlag::BreakKind) == kBreakProhibited &&
                kind(k - 1) == GlyphKind::Character) {
                mergeRange(k - 1, k + 1, code(k - 1));
                if (m_error)
                    break;
                --end;
                --a;
                if (joiner)
                    setPositionFlag(k, PositionFlag::Ligatures, ligatureFlags);
                continue;
            }
            setCode(k, 0x20);
            if (joiner)
                setPositionFlag(k + 1, PositionFlag::Ligatures, ligatureFlags);
            ++k;
        }
        i = a;
    }
    return end;
}

int32_t GlyphBuffer::shape(int32_t start, int32_t end, FallbackFontRegistry* registry, Fixed11 deviceResolution)
{
    if (!usableRange(*this, start, end))
        return end;
    FallbackCaches ownCaches, globalCaches;
    ScaledAnswers scaledAnswers;
    for (int32_t i = start; i < end && !m_error;) {
        const GlyphKind k = kind(i);
        const int32_t rotation = rotationOf(*this, i);
        // 1. A nested group, shaped whole.
        if (k == GlyphKind::Group) {
            GlyphBuffer* inner = nested(i);
            inner->shape(0, inner->count(), registry, deviceResolution);
            if (inner->error())
                setError(inner->error());
            const Fixed11 sum = inner->sumOfAdvances(0, inner->count());
            Fixed11 leading = 0, trailing = 0, advance = sum;
            if (!isVerticalRotation(rotation)) {
                leading = rotation == 2 ? sum : 0;
                trailing = rotation == 0 ? sum : 0;
            } else {
                const int32_t* g = groupBaselines(i);
                const Fixed11 w6 = g ? g[6] : 0, w7 = g ? g[7] : 0;
                leading = rotation == 1 ? w6 : -w7;
                trailing = rotation == 1 ? -w7 : w6;
                advance = leading + trailing;
            }
            setMetrics(i, leading, 0, advance, 0);
            setExtents(i, leading, trailing);
            ++i;
            continue;
        }
        // 2. An inline box, turned.
        if (k == GlyphKind::InlineBox) {
            InlineBox box = *inlineBox(i);
            rotateBox(rotation, box.left, box.right, box.bottom, box.top);
            setMetrics(i, -box.left, 0, box.right - box.left, 0);
            setExtents(i, -box.left, box.right);
            ++i;
            continue;
        }
        if (k > GlyphKind::SubstituteSpace) {
            ++i;
            continue;
        }
        // 3. A run of one script and level, prepared by its shaper, and
        // 4. every cluster of its characters to glyphs. Runs of scripts the
        // default shaper takes follow on at the same level, each prepared
        // and mapped on its own, so that their stretches may join.
        const uint32_t level = flag(i, GlyphFlag::ResolvedLevel);
        const int32_t slot = shaperSlotOf(int32_t(shaping(i, ShapingFlag::Script)));
        const ScriptShaper& shaper = scriptShaper(slot);
        int32_t runEnd = i;
        while (runEnd < end && !m_error && kind(runEnd) <= GlyphKind::SubstituteSpace &&
               flag(runEnd, GlyphFlag::ResolvedLevel) == level &&
               (runEnd == i || (slot == 0 && shaperSlotOf(int32_t(shaping(runEnd, ShapingFlag::Script))) == 0)))
            runEnd = prepareAndMap(*this, runEnd, end, shaper, registry, ownCaches, globalCaches);
        // 5-7. Each stretch: features, cursive chains, scaling.
        for (int32_t s = i; s < runEnd && !m_error;) {
            const int32_t e = stretchEnd(*this, s, runEnd);
            const int32_t shaped = shaper.shape(*this, s, e, deviceResolution);
            runEnd += shaped - e;
            end += shaped - e;
            if (m_error || shaped <= s)
                break;
            resolveCursiveChains(*this, s, shaped);
            scaleStretch(*this, s, shaped, scaledAnswers);
            s = shaped;
        }
        i = runEnd;
    }
    return end;
}

} // namespace textlayout
