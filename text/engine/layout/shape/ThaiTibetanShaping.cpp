// The Thai and Lao shaper and the Tibetan shaper. Thai and Lao split SARA
// AM and, for faces without GSUB, place Thai marks by the presentation
// variants such faces carry in the Private Use Area; Tibetan decomposes the
// composite vowels, orders the marks of each cluster by a fixed class and
// adds its above and below features. All end in the generic pass.

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/shape/IndicShaping.h"
#include "text/engine/layout/shape/Shaping.h"

namespace textlayout {

using fontengine::FontFace;
using fontengine::UnicodeProps;

namespace {

bool isCharacter(const GlyphBuffer& b, int32_t i) { return b.kind(i) == GlyphKind::Character; }
bool inRange(uint32_t c, uint32_t lo, uint32_t hi) { return c >= lo && c <= hi; }

// The Private Use Area variants of a Thai character (0 when it has none).
uint32_t lowered(uint32_t c) { return inRange(c, 0x0E48, 0x0E4C) ? c - 0x0E48 + 0xF70A : 0; }
// Used when the base is of class 2 and nothing stands above it yet; leftUpper is its counterpart
// once a class 5 mark is there. 0x0E48 gives 0xF705 here and 0xF713 there, while 0x0E4E is out of
// range and stays unchanged.
uint32_t leftLowered(uint32_t c) { return inRange(c, 0x0E48, 0x0E4C) ? c - 0x0E48 + 0xF705 : 0; }
uint32_t leftUpper(uint32_t c) { return inRange(c, 0x0E48, 0x0E4C) ? c - 0x0E48 + 0xF713 : 0; }
uint32_t leftAbove(uint32_t c)
{
    if (inRange(c, 0x0E34, 0x0E37))
        return c - 0x0E34 + 0xF701;
    switch (c) {
    case 0x0E31: return 0xF710;
    case 0x0E47: return 0xF712;
    case 0x0E4D: return 0xF711;
    default: return 0;
    }
}
uint32_t loweredBelow(uint32_t c) { return inRange(c, 0x0E38, 0x0E3A) ? c - 0x0E38 + 0xF718 : 0; }
uint32_t withoutDescender(uint32_t c) { return c == 0x0E0D ? 0xF70F : c == 0x0E10 ? 0xF700 : 0; }

// Glyph i becomes the face's glyph for the variant (glyph 0 without it).
void substitute(GlyphBuffer& b, int32_t i, uint32_t variant)
{
    if (!variant)
        return;
    FontFace* face = b.face(i);
    uint32_t error = 0;
    const uint32_t glyph = face ? face->glyphForChar(&error, variant) : 0;
    if (error)
        b.setError(error);
    b.setCode(i, glyph);
}

int32_t thaiPrepare(GlyphBuffer& b, int32_t start, int32_t end)
{
    // The split comes first because it lengthens the range and creates 0x0E4D marks that need a
    // form of their own below.
    end = decomposeSaraAm(b, start, end);
    if (b.error())
        return end;
    for (int32_t i = start; i < end; ++i) {
        const uint32_t c = b.code(i);
        const bool thai = isCharacter(b, i) && inRange(c, 0x0E00, 0x0E7F);
        // Positioning reads this form and not the code, which may be a glyph id by then: 0x0E48 is
        // stored as 0x48 and read back as 0x0E00 + 0x48. Everything else, Lao included, stores 0.
        b.setShaping(i, ShapingFlag::ShapingForm, thai ? c - 0x0E00 : 0);
    }
    return b.applyControlCharacters(start, end, 15, 0);
}

int32_t thaiShape(GlyphBuffer& b, int32_t start, int32_t end, Fixed11 deviceResolution)
{
    if (b.error() || start >= end)
        return end;
    FontFace* face = b.face(start);
    // The first glyph's face decides for the whole range.
    if (face && !face->hasGSUB())
        positionThaiMarksWithoutGsub(b, start, end);
    const uint32_t script = openTypeScriptTag(int32_t(b.shaping(start, ShapingFlag::Script)));
    return applyGenericFeatures(b, start, end, script, nullptr, nullptr, deviceResolution);
}

// Tibetan composite vowels and their parts.
constexpr CharacterParts kTibetanDecompositions[] = {
    {0x0F73, {0x0F71, 0x0F72}, 2}, {0x0F75, {0x0F71, 0x0F74}, 2},         {0x0F76, {0x0FB2, 0x0F80}, 2},
    {0x0F77, {0x0FB2, 0x0F71, 0x0F80}, 3}, {0x0F78, {0x0FB3, 0x0F80}, 2}, {0x0F79, {0x0FB3, 0x0F71, 0x0F80}, 3},
    {0x0F81, {0x0F71, 0x0F80}, 2},
};

// The sort key within a cluster, lower first. Unlisted characters get 0, and so do the composite
// vowels, which is why those must be split before the ordering.
int32_t tibetanOrder(uint32_t c)
{
    if (inRange(c, 0x0F90, 0x0FBC))
        return 2;
    if (inRange(c, 0x0F7A, 0x0F7E))
        return 6;
    switch (c) {
    case 0x0F39: return 1;
    case 0x0F71: return 3;
    case 0x0F74: return 4;
    case 0x0F84: return 5;
    case 0x0F72: case 0x0F80: return 6;
    case 0x0F82: case 0x0F83: return 7;
    case 0x0F86: case 0x0F87: return 8;
    case 0x0F18: case 0x0F35: case 0x0F37: case 0x0F7F: case 0x0FC6: return 9;
    default: return 0;
    }
}

bool isControl(uint32_t c)
{
    // Variation selectors are default ignorable too, but stay because they select the form of the
    // character before them.
    return c < 0x20 || (UnicodeProps::isDefaultIgnorable(int32_t(c)) && !UnicodeProps::isVariationSelector(int32_t(c)));
}

// One cluster [a, e): separators into one space, controls deleted, the
// marks after the first glyph ordered by class. Returns the new end.
int32_t cleanTibetanCluster(GlyphBuffer& b, int32_t a, int32_t e)
{
    bool separator = false;
    for (int32_t k = a; k < e; ++k)
        separator = separator || (isCharacter(b, k) && isLineSeparator(b.code(k)));
    if (separator) {
        b.mergeRange(a, e, 0x20);
        return b.error() ? e : a + 1;
    }
    for (int32_t k = a; k < e && !b.error();) {
        if (isCharacter(b, k) && isControl(b.code(k))) {
            // The next glyph slides into k, so k stays and only the end shrinks. A cluster of
            // nothing but controls ends up empty, with e equal to a.
            b.deleteGlyph(k);
            --e;
        } else {
            ++k;
        }
    }
    if (e - a <= 2)
        return e;
    auto order = [&](int32_t i) { return isCharacter(b, i) ? tibetanOrder(b.code(i)) : 0; };
    // A stable insertion sort: only a strictly lower class moves left, so marks of equal class
    // keep their order, and j stops at a + 1 so the first glyph stays put. In 0x0F40 0x0F72 0x0F71
    // the classes are 0, 6, 3; the last glyph moves once, giving 0x0F40 0x0F71 0x0F72.
    for (int32_t k = a + 2; k < e && !b.error(); ++k)
        for (int32_t j = k; j > a + 1 && order(j) < order(j - 1) && !b.error(); --j)
            b.moveGlyphs(j, j + 1, j - 1);
    return e;
}

int32_t tibetanPrepare(GlyphBuffer& b, int32_t start, int32_t end)
{
    if (!usableRange(b, start, end))
        return end;
    // 1. Decompositions.
    for (int32_t i = start; i < end && !b.error(); ++i) {
        const int32_t grown = splitIntoParts(
            b, i, kTibetanDecompositions, int32_t(sizeof(kTibetanDecompositions) / sizeof(kTibetanDecompositions[0])));
        // A three-part split at index 4 grows the range by 2: the end moves by 2 and i to 6, the
        // last part, so the parts are not visited again.
        end += grown;
        i += grown;
    }
    // 2. Each cluster cleaned and ordered.
    for (int32_t a = start; a < end && !b.error();) {
        if (!isCharacter(b, a)) {
            ++a;
            continue;
        }
        const int32_t e = b.atomEnd(a, end);
        const int32_t cleaned = cleanTibetanCluster(b, a, e);
        // Cleaning never adds glyphs. If the cluster [5, 9) loses one control, cleaned is 8, the
        // end drops by 1 and the next cluster starts at 8.
        end += cleaned - e;
        a = cleaned;
    }
    // 3. The control step for mirroring (no joiners are left).
    return b.applyControlCharacters(start, end, 0, 0);
}

int32_t tibetanGsubExtras(uint32_t* tags, FeatureSpec* specs, int32_t room)
{
    const uint32_t extras[] = {openTypeTag("abvs"), openTypeTag("blws")};
    return appendPlainExtras(extras, 2, tags, specs, room);
}

int32_t tibetanGposExtras(uint32_t* tags, FeatureSpec* specs, int32_t room)
{
    const uint32_t extras[] = {openTypeTag("abvm"), openTypeTag("blwm")};
    return appendPlainExtras(extras, 2, tags, specs, room);
}

int32_t tibetanShape(GlyphBuffer& b, int32_t start, int32_t end, Fixed11 deviceResolution)
{
    if (b.error() || start >= end)
        return end;
    const uint32_t script = openTypeScriptTag(int32_t(b.shaping(start, ShapingFlag::Script)));
    return applyGenericFeatures(b, start, end, script, tibetanGsubExtras, tibetanGposExtras, deviceResolution);
}

} // namespace

const ScriptShaper kThaiShaper{thaiPrepare, thaiShape};
const ScriptShaper kTibetanShaper{tibetanPrepare, tibetanShape};

// Classes 1 to 4 are bases, 5 marks above, 6 marks below and 7 the marks that go on top of those
// above. A class 2 base shifts upper marks left, a class 3 base lowers the marks below it, and a
// class 4 base changes its own glyph instead.
int32_t thaiClass(uint32_t c)
{
    if (inRange(c, 0x0E01, 0x0E0C) || inRange(c, 0x0E11, 0x0E1A) || c == 0x0E1C || c == 0x0E1E ||
        inRange(c, 0x0E20, 0x0E23) || c == 0x0E25 || inRange(c, 0x0E27, 0x0E2B) || c == 0x0E2D || c == 0x0E2E)
        return 1;
    switch (c) {
    case 0x0E1B: case 0x0E1D: case 0x0E1F: case 0x0E2C: return 2;
    case 0x0E0E: case 0x0E0F: case 0x0E24: case 0x0E26: return 3;
    case 0x0E0D: case 0x0E10: return 4;
    case 0x0E31: case 0x0E34: case 0x0E35: case 0x0E36: case 0x0E37: case 0x0E47: case 0x0E4D: return 5;
    case 0x0E38: case 0x0E39: case 0x0E3A: return 6;
    case 0x0E48: case 0x0E49: case 0x0E4A: case 0x0E4B: case 0x0E4C: case 0x0E4E: return 7;
    default: return 0;
    }
}

int32_t decomposeSaraAm(GlyphBuffer& b, int32_t start, int32_t end)
{
    if (!usableRange(b, start, end))
        return end;
    for (int32_t i = start; i < end && !b.error(); ++i) {
        const uint32_t c = b.code(i);
        if (!isCharacter(b, i) || (c != 0x0E33 && c != 0x0EB3))
            continue;
        const uint32_t nikhahit = c == 0x0E33 ? 0x0E4D : 0x0ECD;
        const uint32_t toneLow = c == 0x0E33 ? 0x0E48 : 0x0EC8;
        const uint32_t parts[2] = {nikhahit, c - 1};  // SARA AA is the character before SARA AM
        b.splitGlyph(i, parts, 2);
        if (b.error())
            break;
        ++end;
        // The new mark goes before the tone marks that preceded SARA AM: 0x0E01 0x0E48 0x0E33
        // first splits into 0x0E01 0x0E48 0x0E4D 0x0E32, then becomes 0x0E01 0x0E4D 0x0E48 0x0E32.
        // The search does not go back past start.
        int32_t to = i;
        while (to > start && isCharacter(b, to - 1) && inRange(b.code(to - 1), toneLow, toneLow + 3))
            --to;
        if (to < i)
            b.moveGlyphs(i, i + 1, to);
        ++i;  // past SARA AA
    }
    return end;
}

void positionThaiMarksWithoutGsub(GlyphBuffer& b, int32_t start, int32_t end)
{
    if (!usableRange(b, start, end))
        return;
    int32_t base = 0, baseIndex = -1;
    uint32_t baseCode = 0;
    bool above = false;
    for (int32_t i = start; i < end && !b.error(); ++i) {
        const uint32_t form = b.shaping(i, ShapingFlag::ShapingForm);
        const uint32_t c = form ? 0x0E00 + form : 0;
        switch (thaiClass(c)) {
        case 5:
            if (base == 2)
                substitute(b, i, leftAbove(c));
            // This also holds for the 0x0E4D of a split SARA AM; as it now precedes the tone mark,
            // the tone is not lowered onto it.
            above = true;
            break;
        case 7:
            // 0x0E1B 0x0E35 0x0E48 gives variants 0xF702 and 0xF713; without the vowel the tone
            // gets 0xF705. On 0x0E01 a lone 0x0E48 gets 0xF70A, and after a vowel above it keeps
            // its ordinary glyph.
            if (base == 2) {
                substitute(b, i, above ? leftUpper(c) : leftLowered(c));
            } else if (!above) {
                substitute(b, i, lowered(c));
            }
            break;
        case 6:
            if (base == 3) {
                substitute(b, i, loweredBelow(c));
            } else if (base == 4 && baseIndex >= 0) {
                // Here the base changes and not the mark: 0x0E0D becomes 0xF70F. Setting base to 1
                // keeps a second lower mark from substituting it again.
                substitute(b, baseIndex, withoutDescender(baseCode));
                base = 1;
            }
            break;
        default:
            // Class 0 lands here too, so a mark after a space or a Lao character does not see an
            // earlier base.
            base = thaiClass(c);
            baseIndex = i;
            baseCode = c;
            above = false;
            break;
        }
    }
}

} // namespace textlayout
