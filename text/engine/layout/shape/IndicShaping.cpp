// The Indic and Khmer shapers. Preparation gives every glyph of a syllable
// its role (base-chain letter, virama, reph, subjoined consonant, sign by
// position) and turns joiners into the ligature flags of positions; shaping
// applies the first stage of syllable features one feature per pass, puts
// each syllable into visual order, applies the second stage, and ends in
// the generic pass with the mark-positioning extras.

#include "text/engine/layout/shape/IndicShaping.h"

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/layout/opentype/FaceLayout.h"
#include "text/engine/layout/opentype/GlyphRun.h"
#include "text/engine/layout/shape/Shaping.h"

#include <utility>

namespace textlayout {

extern const uint8_t kIndicCategoryBytes[0x500];
extern const uint8_t kKhmerCategoryBytes[0x80];

using fontengine::FontFace;

namespace {

constexpr uint32_t kZwnj = 0x200C;
constexpr uint32_t kZwj = 0x200D;
constexpr uint32_t kFlagsFree = 3;
constexpr uint32_t kFlagsAfterZwj = 1;
constexpr uint32_t kFlagsAfterZwnj = 0;

// The two-part vowel signs and their parts, in order.
constexpr CharacterParts kTwoPartSigns[] = {
    {0x09CB, {0x09C7, 0x09BE}, 2}, {0x09CC, {0x09C7, 0x09D7}, 2}, {0x0B48, {0x0B47, 0x0B56}, 2},
    {0x0B4B, {0x0B47, 0x0B3E}, 2}, {0x0B4C, {0x0B47, 0x0B57}, 2}, {0x0BCA, {0x0BC6, 0x0BBE}, 2},
    {0x0BCB, {0x0BC7, 0x0BBE}, 2}, {0x0BCC, {0x0BC6, 0x0BD7}, 2}, {0x0C48, {0x0C46, 0x0C56}, 2},
    {0x0CC0, {0x0CBF, 0x0CD5}, 2}, {0x0CC7, {0x0CC6, 0x0CD5}, 2}, {0x0CC8, {0x0CC6, 0x0CD6}, 2},
    {0x0CCA, {0x0CC6, 0x0CC2}, 2}, {0x0CCB, {0x0CC6, 0x0CC2, 0x0CD5}, 3}, {0x0D4A, {0x0D46, 0x0D3E}, 2},
    {0x0D4B, {0x0D47, 0x0D3E}, 2}, {0x0D4C, {0x0D46, 0x0D57}, 2}, {0x0DDA, {0x0DD9, 0x0DCA}, 2},
    {0x0DDC, {0x0DD9, 0x0DCF}, 2}, {0x0DDD, {0x0DD9, 0x0DCF, 0x0DCA}, 3}, {0x0DDE, {0x0DD9, 0x0DDF}, 2},
};

bool isCharacter(const GlyphBuffer& b, int32_t i) { return b.kind(i) == GlyphKind::Character; }
uint8_t categoryAt(const GlyphBuffer& b, int32_t i) { return isCharacter(b, i) ? indicCategory(b.code(i)) : 0; }
uint8_t classOf(uint8_t category) { return category & 7; }
bool isJoiner(const GlyphBuffer& b, int32_t i)
{
    return isCharacter(b, i) && (b.code(i) == kZwj || b.code(i) == kZwnj);
}
uint32_t formAt(const GlyphBuffer& b, int32_t i) { return b.shaping(i, ShapingFlag::ShapingForm); }
void setForm(GlyphBuffer& b, int32_t i, uint32_t form) { b.setShaping(i, ShapingFlag::ShapingForm, form); }
uint32_t flagsAt(const GlyphBuffer& b, int32_t p) { return b.positionFlag(p, PositionFlag::Ligatures); }
void setFlags(GlyphBuffer& b, int32_t p, uint32_t v) { b.setPositionFlag(p, PositionFlag::Ligatures, v); }

// A two-part sign at i replaced by its parts; returns the growth.
int32_t splitTwoPartSign(GlyphBuffer& b, int32_t i)
{
    if (!isCharacter(b, i) || !(categoryAt(b, i) & 0x08))
        return 0;
    return splitIntoParts(b, i, kTwoPartSigns, int32_t(sizeof(kTwoPartSigns) / sizeof(kTwoPartSigns[0])));
}

// Deletes the joiner at i; the position that now stands at i (after the
// glyph before the joiner) gets the joiner's flags. Returns them.
uint32_t deleteJoiner(GlyphBuffer& b, int32_t i)
{
    const uint32_t flags = b.code(i) == kZwj ? kFlagsAfterZwj : kFlagsAfterZwnj;
    b.deleteGlyph(i);
    return flags;
}

// One syllable [a, e); returns its new end.
int32_t analyzeSyllable(GlyphBuffer& b, int32_t a, int32_t e)
{
    // 2. The base chain: letters, each with its nukta and virama.
    int32_t i = a;
    int32_t movingNukta = -1;
    while (i < e && !b.error()) {
        e += splitTwoPartSign(b, i);
        const uint8_t cls = classOf(categoryAt(b, i));
        if (cls == kIndicOther || cls == kIndicVowelSign || cls == kIndicModifier)
            break;
        setForm(b, i, 1);
        int32_t j = i + 1;
        uint32_t m = kFlagsFree;
        if (j < e && isJoiner(b, j)) {
            m = deleteJoiner(b, j);
            --e;
        }
        if (j < e && classOf(categoryAt(b, j)) == kIndicNukta) {
            const uint8_t nukta = categoryAt(b, j);
            setFlags(b, j, kFlagsFree);
            setForm(b, j, m == kFlagsAfterZwnj ? kIndicNuktaAfterNonJoiner : nukta);
            if ((nukta & 0x47) == 0x45)
                movingNukta = j;
            m = kFlagsFree;
            j = i + 2;
        }
        setFlags(b, j, m);
        i = j;
        if (i < e && classOf(categoryAt(b, i)) == kIndicVirama) {
            const int32_t v = i;
            setForm(b, v, 2);
            i = v + 1;
            if (i < e && isJoiner(b, i)) {
                const uint32_t flags = deleteJoiner(b, i);
                --e;
                setFlags(b, v, flags);
                setFlags(b, i, kFlagsAfterZwnj);
            } else {
                setFlags(b, i, kFlagsFree);
            }
        }
    }
    if (b.error())
        return e;
    const int32_t n = i - a;
    // 3. A virama ending the chain stays visible.
    if (n > 1 && classOf(categoryAt(b, i - 1)) == kIndicVirama && flagsAt(b, i - 1) == kFlagsFree &&
        flagsAt(b, i) == kFlagsFree)
        setFlags(b, i - 1, kFlagsAfterZwnj);
    // 4. Reph: a reph-forming RA and a virama that may join.
    const uint8_t first = categoryAt(b, a);
    const bool reph = n >= 2 && (first & 0x17) == 0x11 && classOf(categoryAt(b, a + 1)) == kIndicVirama &&
                      flagsAt(b, a + 1) == kFlagsFree;
    if (reph) {
        setForm(b, a, first);
        setForm(b, a + 1, first);
    }
    // 5. Subjoined pairs from the end of the chain, leaving a base.
    const int32_t lowest = a + (reph ? 2 : 0);
    for (int32_t m = i - 1; m - 1 > lowest; m -= 2) {
        const uint8_t c = categoryAt(b, m);
        const bool subjoined = classOf(c) == kIndicConsonant && ((c & 0xC7) == 0x81 || (c & 0x47) == 0x41);
        if (!subjoined || classOf(categoryAt(b, m - 1)) != kIndicVirama || flagsAt(b, m) != kFlagsFree)
            break;
        setForm(b, m - 1, c & 0xEF);
        setForm(b, m, c & 0xEF);
    }
    // 6. The moving nukta (Khmer register shifter) to the end of the chain.
    if (movingNukta >= 0 && movingNukta < i - 1) {
        b.moveGlyphs(movingNukta, movingNukta + 1, i);
        movingNukta = i - 1;
    }
    // 7. Signs and modifiers after the chain; an above sign sends the
    // moving nukta below.
    for (int32_t g = i; g < e && !b.error(); ++g) {
        e += splitTwoPartSign(b, g);
        const uint8_t c = categoryAt(b, g);
        setForm(b, g, c);
        if ((c & 0x37) == 0x24 && movingNukta >= 0)
            setForm(b, movingNukta, kIndicShifterBelow);
        uint32_t flags = kFlagsFree;
        if (g + 1 < e && isJoiner(b, g + 1)) {
            flags = deleteJoiner(b, g + 1);
            --e;
        }
        setFlags(b, g + 1, flags);
    }
    return e;
}

// Feature predicates of the two stages: a glyph test on every matched
// glyph and a flags test on every position inside the match.
enum class Inside : uint8_t { Any, Free, Joining };
struct StageFeature {
    uint32_t tag;
    bool (*glyph)(uint32_t form);
    Inside inside;
};
bool baseOrVirama(uint32_t f) { return (f & 7) == 1 || (f & 7) == 2; }
bool rephForm(uint32_t f) { return (f & 0x17) == 0x11; }
bool preBaseForm(uint32_t f) { return (f & 0xC7) == 0xC1; }
bool belowForm(uint32_t f) { return (f & 0xC7) == 0x41 || (f & 0x37) == 0x35; }
bool aboveForm(uint32_t f) { return (f & 0x37) == 0x24; }
bool postForm(uint32_t f) { return (f & 0xC7) == 0x81 || (f & 0x37) == 0x14; }

const StageFeature kStageOne[] = {
    {openTypeTag("ccmp"), nullptr, Inside::Any}, {openTypeTag("locl"), nullptr, Inside::Any},
    {openTypeTag("nukt"), nullptr, Inside::Any}, {openTypeTag("akhn"), baseOrVirama, Inside::Free},
    {openTypeTag("rphf"), rephForm, Inside::Any}, {openTypeTag("rkrf"), nullptr, Inside::Free},
    {openTypeTag("pref"), preBaseForm, Inside::Any}, {openTypeTag("blwf"), belowForm, Inside::Any},
    {openTypeTag("abvf"), aboveForm, Inside::Any}, {openTypeTag("pstf"), postForm, Inside::Any},
    {openTypeTag("half"), nullptr, Inside::Joining}, {openTypeTag("vatu"), nullptr, Inside::Any},
    {openTypeTag("cjct"), nullptr, Inside::Free},
};
// With an old-style script tag 'blwf' asks only for free positions.
constexpr StageFeature kOldStyleBelowForms{openTypeTag("blwf"), nullptr, Inside::Free};
constexpr uint32_t kTagInit = openTypeTag("init");
const StageFeature kStageTwo[] = {
    {kTagInit, nullptr, Inside::Any},           {openTypeTag("pres"), nullptr, Inside::Free},
    {openTypeTag("clig"), nullptr, Inside::Free}, {openTypeTag("abvs"), nullptr, Inside::Joining},
    {openTypeTag("blws"), nullptr, Inside::Joining}, {openTypeTag("psts"), nullptr, Inside::Joining},
    {openTypeTag("haln"), nullptr, Inside::Any},
};

struct StageFilter {
    const GlyphBuffer* buffer;
    const StageFeature* feature;
};

int32_t acceptStageMatch(void* user, GlyphRun*, const int32_t* positions, int32_t count, const uint16_t*, int32_t)
{
    const auto* data = static_cast<const StageFilter*>(user);
    const GlyphBuffer& b = *data->buffer;
    if (count <= 0)
        return 1;
    int32_t first = positions[0], last = positions[count - 1];
    if (first > last)
        std::swap(first, last);
    if (first < 0 || last >= b.count())
        return 0;
    for (int32_t i = first; i <= last; ++i) {
        if (b.kind(i) == GlyphKind::SubstituteSpace)
            return 0;
        if (data->feature->glyph && !data->feature->glyph(formAt(b, i)))
            return 0;
        if (data->feature->tag == kTagInit && !(b.positionWord0(i) & kWordBoundary))
            return 0;
    }
    for (int32_t p = first + 1; p <= last; ++p) {
        const uint32_t flags = flagsAt(b, p);
        if ((data->feature->inside == Inside::Free && flags != kFlagsFree) ||
            (data->feature->inside == Inside::Joining && flags == kFlagsAfterZwnj))
            return 0;
    }
    return 1;
}

// One feature over [start, end) with its predicates; returns the new end.
int32_t applyStageFeature(GlyphBuffer& b, FontFace* face, uint32_t script, uint32_t language,
                          const StageFeature& feature, int32_t start, int32_t end)
{
    GlyphRun run(&b);
    StageFilter data{&b, &feature};
    opentype::LookupFilter filter;
    filter.accept = acceptStageMatch;
    filter.user = &data;
    const uint32_t tag = feature.tag;
    return opentype::applyLayoutFeatures(face, opentype::kTagGSUB, script, language, &tag, 1, &run, start, end,
                                         &filter, start, end);
}

// The old-style tag of a new-style Indic tag, or 0.
uint32_t oldStyleTag(uint32_t tag)
{
    struct Pair {
        uint32_t newStyle, oldStyle;
    };
    constexpr Pair pairs[] = {
        {openTypeTag("dev2"), openTypeTag("deva")}, {openTypeTag("bng2"), openTypeTag("beng")},
        {openTypeTag("gjr2"), openTypeTag("gujr")}, {openTypeTag("gur2"), openTypeTag("guru")},
        {openTypeTag("knd2"), openTypeTag("knda")}, {openTypeTag("mlm2"), openTypeTag("mlym")},
        {openTypeTag("ory2"), openTypeTag("orya")}, {openTypeTag("tel2"), openTypeTag("telu")},
        {openTypeTag("tml2"), openTypeTag("taml")},
    };
    for (const Pair& p : pairs)
        if (p.newStyle == tag)
            return p.oldStyle;
    return 0;
}

// Old-style faces want the consonant of a subjoined pair before its virama.
void swapSubjoinedPairs(GlyphBuffer& b, int32_t start, int32_t end)
{
    for (int32_t i = start; i + 1 < end; ++i) {
        const uint32_t f = formAt(b, i);
        const uint32_t kind = f & 0xC7;
        if ((kind != 0x41 && kind != 0x81 && kind != 0xC1) || (f & 0x10) || formAt(b, i + 1) != f)
            continue;
        const uint32_t code = b.code(i);
        b.setCode(i, b.code(i + 1));
        b.setCode(i + 1, code);
        ++i;
    }
}

int32_t indicGposExtras(uint32_t* tags, FeatureSpec* specs, int32_t room)
{
    const uint32_t extras[] = {openTypeTag("abvm"), openTypeTag("blwm"), openTypeTag("dist")};
    return appendPlainExtras(extras, 3, tags, specs, room);
}

int32_t indicPrepare(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    return analyzeIndicSyllables(buffer, start, end);
}

int32_t khmerPrepare(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    return analyzeIndicSyllables(buffer, start, splitKhmerVowels(buffer, start, end));
}

int32_t indicShape(GlyphBuffer& b, int32_t start, int32_t end, Fixed11 deviceResolution)
{
    if (b.error() || start >= end)
        return end;
    uint32_t script = openTypeScriptTag(int32_t(b.shaping(start, ShapingFlag::Script)));
    FontFace* face = b.face(start);
    if (face && face->hasGSUB()) {
        // 1. The old-style tag where the face lacks the new one.
        uint32_t error = 0;
        bool oldStyle = false;
        if (const uint32_t old = oldStyleTag(script); old && !opentype::hasLayoutScript(&error, face, true, script)) {
            script = old;
            oldStyle = true;
            swapSubjoinedPairs(b, start, end);
        }
        // 2. Stage 1, one feature at a time; visual order; stage 2.
        const uint32_t language = languageTagOf(b, start);
        for (const StageFeature& f : kStageOne) {
            const bool below = f.tag == kOldStyleBelowForms.tag;
            end = applyStageFeature(b, face, script, language, oldStyle && below ? kOldStyleBelowForms : f, start,
                                    end);
        }
        for (int32_t s = start; s < end && !b.error();) {
            const int32_t last = b.atomEnd(s, end);
            reorderIndicSyllable(b, s, last);
            s = last > s ? last : s + 1;
        }
        for (const StageFeature& f : kStageTwo)
            end = applyStageFeature(b, face, script, language, f, start, end);
    }
    // 3. The generic pass with the mark-positioning extras.
    return applyGenericFeatures(b, start, end, script, nullptr, indicGposExtras, deviceResolution);
}

} // namespace

const ScriptShaper kIndicShaper{indicPrepare, indicShape};
const ScriptShaper kKhmerShaper{khmerPrepare, indicShape};

int32_t splitIntoParts(GlyphBuffer& buffer, int32_t i, const CharacterParts* table, int32_t n)
{
    if (buffer.error() || i < 0 || i >= buffer.count() || !isCharacter(buffer, i))
        return 0;
    for (int32_t k = 0; k < n; ++k) {
        const CharacterParts& t = table[k];
        if (t.character != buffer.code(i))
            continue;
        const uint32_t parts[3] = {t.parts[0], t.parts[1], t.parts[2]};
        const int32_t before = buffer.count();
        buffer.splitGlyph(i, parts, t.count);
        return buffer.count() - before;
    }
    return 0;
}

uint8_t indicCategory(uint32_t c)
{
    if (c >= 0x0900 && c < 0x0E00)
        return kIndicCategoryBytes[c - 0x0900];
    if (c >= 0x1780 && c < 0x1800)
        return kKhmerCategoryBytes[c - 0x1780];
    return c == 0x20 || c == 0xA0 || c == 0x25CC ? kIndicConsonant : kIndicOther;
}

int32_t splitKhmerVowels(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    if (!usableRange(buffer, start, end))
        return end;
    for (int32_t i = start; i < end && !buffer.error(); ++i) {
        const uint32_t c = buffer.code(i);
        if (!isCharacter(buffer, i) || !(c == 0x17BE || c == 0x17BF || c == 0x17C0 || c == 0x17C4 || c == 0x17C5))
            continue;
        const uint32_t parts[2] = {0x17C1, c};
        buffer.splitGlyph(i, parts, 2);
        if (buffer.error())
            break;
        ++end;
        ++i;
    }
    return end;
}

int32_t analyzeIndicSyllables(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    if (!usableRange(buffer, start, end))
        return end;
    for (int32_t a = start; a < end && !buffer.error();) {
        if (!isCharacter(buffer, a)) {
            ++a;
            continue;
        }
        int32_t e = buffer.atomEnd(a, end);
        bool separator = false;
        for (int32_t k = a; k < e; ++k)
            separator = separator || (isCharacter(buffer, k) && isLineSeparator(buffer.code(k)));
        if (!separator) {
            const int32_t shaped = analyzeSyllable(buffer, a, e);
            end += shaped - e;
            e = shaped;
        }
        // 1. Separators and the controls the analysis left (its joiners are
        // gone; a leading one keeps the free flags after it).
        const int32_t handled = buffer.applyControlCharacters(a, e, kFlagsFree, kFlagsFree);
        end += handled - e;
        e = handled;
        a = e > a ? e : a + 1;
    }
    return end;
}

void reorderIndicSyllable(GlyphBuffer& b, int32_t s, int32_t last)
{
    if (!usableRange(b, s, last) || last - s < 2)
        return;
    // Every target stays inside the syllable: s up to last (before last =
    // at its end), whatever the font's ligatures did to the counts.
    auto move = [&](int32_t from, int32_t to) {
        to = to < s ? s : to > last ? last : to;
        b.moveGlyphs(from, from + 1, to);
    };
    // 1. Reph glyphs in front.
    int32_t i = s;
    while (i < last && (formAt(b, i) & 0x17) == 0x11)
        ++i;
    const int32_t reph = i - s;
    const int32_t b0 = i;
    // 2. The base part; a virama left in it (a conjunct the face did not
    // form) counts with the base, and the reph still moves behind it.
    int32_t base = 0;
    int32_t q = -1;
    for (; i < last; ++i) {
        const uint32_t f = formAt(b, i);
        const uint32_t cls = f & 7;
        if (f != 1 && cls != kIndicOther && cls != kIndicVirama && cls != kIndicNukta)
            break;
        if (cls == kIndicVirama)
            q = i;
        ++base;
    }
    // 3. Subjoined consonants.
    int32_t cPre = 0, cBelow = 0, cPost = 0;
    for (; i < last && !b.error(); ++i) {
        const uint32_t kind = formAt(b, i) & 0xC7;
        if (kind == 0x41) {
            move(i, b0 + cPre + base + cBelow);
            ++cBelow;
        } else if (kind == 0x81) {
            move(i, b0 + cPre + base + cBelow + cPost);
            ++cPost;
        } else if (kind == 0xC1) {
            if (q >= 0) {
                ++q;
                move(i, q);
                ++base;
            } else {
                move(i, b0 + cPre);
                ++cPre;
            }
        } else {
            break;
        }
    }
    // 4. Nuktas after them stay.
    int32_t nuktas = 0;
    while (i < last && (formAt(b, i) & 7) == kIndicNukta) {
        ++nuktas;
        ++i;
    }
    const int32_t x = b0 + cPre, y = x + cBelow, y2 = y + nuktas, z = y + cPost, z2 = z + nuktas;
    // 5. Signs and modifiers by position. A glyph moved forward (only
    // possible through the clamp) leaves the next one at i.
    int32_t pre = 0, above = 0, below = 0, post = 0, k1 = 0, k2 = 0, k3 = 0, k4 = 0, k5 = 0, k6 = 0;
    for (int32_t left = last - i; left > 0 && i < last && !b.error(); --left) {
        const uint32_t f = formAt(b, i);
        const bool attached = (f & 0x47) == 0x44;
        int32_t to = -1;
        switch (f & 0x37) {
        case 0x04:
            if (q >= 0) {
                to = ++q;
                ++base;
            } else {
                to = b0 + pre++;
            }
            break;
        case 0x24:
            to = attached ? pre + x + base + above++ : pre + y2 + base + above + below + post + k1 + k2 + k3++;
            break;
        case 0x34:
            to = attached ? pre + x + base + above + below++ : pre + y2 + base + above + below + post + k1++;
            break;
        case 0x14:
            to = attached ? pre + x + base + above + below + post++
                          : pre + z2 + base + above + below + post + k1 + k2 + k3 + k4++;
            break;
        case 0x36:
            to = pre + y2 + base + above + below + post + k1 + k2++;
            break;
        case 0x26:
            to = pre + z2 + base + above + below + post + k1 + k2 + k3 + k4 + k5++;
            break;
        case 0x16:
            to = pre + z2 + base + above + below + post + k1 + k2 + k3 + k4 + k5 + k6++;
            break;
        default:
            break;
        }
        if (to >= 0) {
            const int32_t clamped = to < s ? s : to > last ? last : to;
            move(i, to);
            if (clamped > i + 1)
                continue;  // the next glyph moved down into i
        }
        ++i;
    }
    // 6. The reph behind the base, the below-base consonants and the signs
    // up to the above signs, or up to the post signs for a late reph.
    if (reph > 0 && !b.error()) {
        const bool late = (formAt(b, s + reph - 1) & 0x37) == 0x31;
        const int32_t to = pre + base + nuktas + above + below + post + k1 + k2 + k3 + (late ? z + k4 : y);
        for (int32_t r = 0; r < reph && !b.error(); ++r)
            move(s, to);
    }
}

} // namespace textlayout
