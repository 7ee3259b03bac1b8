/*
 * Runs the generic OpenType pass over one stretch of a glyph buffer: GSUB, then metrics, then the
 * kern table where GPOS has no kerning, then GPOS. Before either table is applied, the format
 * values that occur in the stretch are gathered in a two-word mask, and features whose value does
 * not occur are dropped from that table's list. The features left go to the lookup engine with a
 * filter that tests each match against the glyphs or positions it spans, so mixed formats in one
 * stretch still get their own features. Built lists are kept per thread and reused when the
 * standard list, extras and mask agree. GSUB can move the end of the stretch, so later steps and
 * the caller must go on with the end returned.
 */
#include "text/engine/layout/shape/Shaping.h"

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/layout/opentype/FaceLayout.h"
#include "text/engine/layout/opentype/GlyphRun.h"

#include <algorithm>
#include <array>

namespace textlayout {

using fontengine::FontFace;

namespace {

// Condition indices: word and base of each (index 0 is none).
struct ConditionPlace {
    uint8_t word;
    uint8_t base;
};
// Each field starts where the one before it runs out of values: case mode has bits 0 to 4 of word
// 0, title forms start at 5, digit case at 7. The bases must agree with the shifts in
// buildFeatureConditionMask, which writes them as plain numbers; a base changed here alone would
// make conditionHolds read another field's bits.
constexpr ConditionPlace kConditions[17] = {
    {0, 0},  {0, 0},  {0, 5},  {0, 7},  {0, 10}, {0, 13}, {0, 15}, {0, 19}, {0, 21},
    {0, 23}, {0, 25}, {1, 0},  {1, 11}, {1, 13}, {1, 19}, {1, 21}, {1, 23},
};
// The values index kConditions, so a new condition needs its entry at the same place there. The
// limit of 16 in conditionHolds must rise with it, or the feature is kept unconditionally.
enum Condition : uint8_t {
    kNone = 0, kCaseMode = 1, kTitle = 2, kDigitCase = 3, kDigitWidth = 4, kSlashedZero = 5, kKerning = 6,
    kRequiredLigatures = 7, kCommonLigatures = 8, kDiscretionaryLigatures = 9, kHistoricalLigatures = 10,
    kEastAsianVariant = 11, kKanaForms = 12, kWidthVariant = 13, kProportionalKana = 14,
    kProportionalAlternates = 15, kItalics = 16,
};

// The variant bits of a glyph's format.
uint32_t variant(const GlyphBuffer& b, int32_t i) { return b.format(i).variantBits; }
// The shifts bind tighter than the masks in these readers. With variantBits 675 the fields read 3
// here (jp90), kana forms 0, width 5 (pwid), proportional kana 0, alternates 1 and italics 0.
uint32_t eastAsianVariant(const GlyphBuffer& b, int32_t i) { return variant(b, i) & 15; }
uint32_t kanaForms(const GlyphBuffer& b, int32_t i) { return variant(b, i) >> 4 & 1; }
uint32_t widthVariant(const GlyphBuffer& b, int32_t i) { return variant(b, i) >> 5 & 7; }
uint32_t proportionalKana(const GlyphBuffer& b, int32_t i) { return variant(b, i) >> 8 & 1; }
uint32_t proportionalAlternates(const GlyphBuffer& b, int32_t i) { return variant(b, i) >> 9 & 1; }
uint32_t italics(const GlyphBuffer& b, int32_t i) { return variant(b, i) >> 10 & 1; }
// Rotation has no field in the condition mask, so vert, which depends on it alone, carries kNone
// and is decided match by match.
uint32_t rotation(const GlyphBuffer& b, int32_t i) { return b.flag(i, GlyphFlag::Rotation); }
uint32_t caseMode(const GlyphBuffer& b, int32_t i) { return b.shaping(i, ShapingFlag::CaseMode); }

// Glyph predicates (parameter: the value wanted where one is).
bool caseUpperOrLower(const GlyphBuffer& b, int32_t i, uint8_t) { return caseMode(b, i) == 1 || caseMode(b, i) == 2; }
bool titleForms(const GlyphBuffer& b, int32_t i, uint8_t)
{
    // Case mode 1 brings in titl as well as case, while the title bit brings in titl without case.
    return caseMode(b, i) == 1 || b.shaping(i, ShapingFlag::TitleForms);
}
bool caseModeIs(const GlyphBuffer& b, int32_t i, uint8_t v) { return caseMode(b, i) == v; }
bool rotationIs(const GlyphBuffer& b, int32_t i, uint8_t v) { return rotation(b, i) == v; }
bool digitCaseIs(const GlyphBuffer& b, int32_t i, uint8_t v) { return b.shaping(i, ShapingFlag::DigitCase) == v; }
bool digitWidthIs(const GlyphBuffer& b, int32_t i, uint8_t v) { return b.shaping(i, ShapingFlag::DigitWidth) == v; }
bool slashedZero(const GlyphBuffer& b, int32_t i, uint8_t) { return b.shaping(i, ShapingFlag::SlashedZero) != 0; }
bool eastAsianVariantIs(const GlyphBuffer& b, int32_t i, uint8_t v) { return eastAsianVariant(b, i) == v; }
// The mask records only that kana forms occur, so hkna and vkna stay in the list together. The
// rotation test, 0 for the first and 1 for the second, keeps each to its own glyphs; any other
// rotation gets neither.
bool kanaWithRotation(const GlyphBuffer& b, int32_t i, uint8_t r) { return rotation(b, i) == r && kanaForms(b, i); }
bool widthVariantIs(const GlyphBuffer& b, int32_t i, uint8_t v) { return widthVariant(b, i) == v; }
bool proportionalKanaSet(const GlyphBuffer& b, int32_t i, uint8_t) { return proportionalKana(b, i) != 0; }
bool italicsSet(const GlyphBuffer& b, int32_t i, uint8_t) { return italics(b, i) != 0; }
bool alternatesWithRotation(const GlyphBuffer& b, int32_t i, uint8_t r)
{
    return rotation(b, i) == r && proportionalAlternates(b, i);
}
// Position predicates: the ligature bit, or kerning on.
bool ligatureAllowed(const GlyphBuffer& b, int32_t p, uint8_t bit)
{
    // One bit per ligature class: 0 for rlig, 1 shared by liga and clig, 2 for dlig, 3 for hlig. A
    // flag value of 3 thus allows rlig, liga and clig at p and refuses the other two.
    return (b.positionFlag(p, PositionFlag::Ligatures) >> bit & 1) != 0;
}
// The flag at p speaks for the pair p - 1 and p, so the first position of a stretch says nothing
// about a pair inside it.
bool kerningOn(const GlyphBuffer& b, int32_t p, uint8_t) { return b.positionFlag(p, PositionFlag::Kerning) == kKerningOn; }

// The bits count from the condition's own base, not from the start of the mask word: digit case 1
// is bit(1) here but bit 8 of word 0 in the mask.
constexpr FeatureSpec glyphSpec(bool (*p)(const GlyphBuffer&, int32_t, uint8_t), uint8_t parameter,
                                uint8_t condition, uint32_t bits)
{
    return {p, false, parameter, condition, bits};
}
constexpr FeatureSpec positionSpec(bool (*p)(const GlyphBuffer&, int32_t, uint8_t), uint8_t parameter,
                                   uint8_t condition, uint32_t bits)
{
    return {p, true, parameter, condition, bits};
}
// With no predicate and no condition, the feature is never dropped from a list, and its matches
// are refused only for a substitute space.
constexpr FeatureSpec kAlways{};
constexpr uint32_t bit(uint32_t value) { return 1u << value; }

// An entry's index in its list is the ordinal by which the filter finds the spec again; the extras
// follow on from the last standard entry.
struct StandardFeature {
    uint32_t tag;
    FeatureSpec spec;
};

// The standard GSUB features in list order.
const StandardFeature kGsubFeatures[kStandardGsubFeatures] = {
    {openTypeTag("case"), glyphSpec(caseUpperOrLower, 0, kCaseMode, bit(1) | bit(2))},
    {openTypeTag("titl"), {titleForms, false, 0, kCaseMode, bit(1)}},  // or the title bit: see titleOccurs
    {openTypeTag("ccmp"), kAlways},
    {openTypeTag("locl"), kAlways},
    {openTypeTag("vert"), glyphSpec(rotationIs, 1, kNone, 0)},
    {openTypeTag("lnum"), glyphSpec(digitCaseIs, 1, kDigitCase, bit(1))},
    {openTypeTag("onum"), glyphSpec(digitCaseIs, 2, kDigitCase, bit(2))},
    {openTypeTag("pnum"), glyphSpec(digitWidthIs, 1, kDigitWidth, bit(1))},
    {openTypeTag("tnum"), glyphSpec(digitWidthIs, 2, kDigitWidth, bit(2))},
    {openTypeTag("zero"), glyphSpec(slashedZero, 0, kSlashedZero, bit(1))},
    {openTypeTag("c2sc"), glyphSpec(caseModeIs, 3, kCaseMode, bit(3))},
    {openTypeTag("smcp"), glyphSpec(caseModeIs, 4, kCaseMode, bit(4))},
    {openTypeTag("jp78"), glyphSpec(eastAsianVariantIs, 1, kEastAsianVariant, bit(1))},
    {openTypeTag("jp83"), glyphSpec(eastAsianVariantIs, 2, kEastAsianVariant, bit(2))},
    {openTypeTag("jp90"), glyphSpec(eastAsianVariantIs, 3, kEastAsianVariant, bit(3))},
    {openTypeTag("jp04"), glyphSpec(eastAsianVariantIs, 4, kEastAsianVariant, bit(4))},
    {openTypeTag("expt"), glyphSpec(eastAsianVariantIs, 5, kEastAsianVariant, bit(5))},
    {openTypeTag("hojo"), glyphSpec(eastAsianVariantIs, 6, kEastAsianVariant, bit(6))},
    {openTypeTag("nlck"), glyphSpec(eastAsianVariantIs, 7, kEastAsianVariant, bit(7))},
    {openTypeTag("trad"), glyphSpec(eastAsianVariantIs, 8, kEastAsianVariant, bit(8))},
    {openTypeTag("tnam"), glyphSpec(eastAsianVariantIs, 9, kEastAsianVariant, bit(9))},
    {openTypeTag("simp"), glyphSpec(eastAsianVariantIs, 10, kEastAsianVariant, bit(10))},
    {openTypeTag("hkna"), glyphSpec(kanaWithRotation, 0, kKanaForms, bit(1))},
    {openTypeTag("vkna"), glyphSpec(kanaWithRotation, 1, kKanaForms, bit(1))},
    {openTypeTag("fwid"), glyphSpec(widthVariantIs, 1, kWidthVariant, bit(1))},
    {openTypeTag("hwid"), glyphSpec(widthVariantIs, 2, kWidthVariant, bit(2))},
    {openTypeTag("qwid"), glyphSpec(widthVariantIs, 3, kWidthVariant, bit(3))},
    {openTypeTag("twid"), glyphSpec(widthVariantIs, 4, kWidthVariant, bit(4))},
    {openTypeTag("pwid"), glyphSpec(widthVariantIs, 5, kWidthVariant, bit(5))},
    {openTypeTag("pkna"), glyphSpec(proportionalKanaSet, 0, kProportionalKana, bit(1))},
    {openTypeTag("ital"), glyphSpec(italicsSet, 0, kItalics, bit(1))},
    {openTypeTag("rlig"), positionSpec(ligatureAllowed, 0, kRequiredLigatures, bit(1))},
    {openTypeTag("liga"), positionSpec(ligatureAllowed, 1, kCommonLigatures, bit(1))},
    {openTypeTag("clig"), positionSpec(ligatureAllowed, 1, kCommonLigatures, bit(1))},
    {openTypeTag("dlig"), positionSpec(ligatureAllowed, 2, kDiscretionaryLigatures, bit(1))},
    {openTypeTag("hlig"), positionSpec(ligatureAllowed, 3, kHistoricalLigatures, bit(1))},
};

// palt and vpal share one variant bit and part by rotation, like hkna and vkna. As a position
// feature, kern is refused where kerning is off at any position the match spans.
const StandardFeature kGposFeatures[kStandardGposFeatures] = {
    {openTypeTag("cpsp"), glyphSpec(caseUpperOrLower, 0, kCaseMode, bit(1) | bit(2))},
    {openTypeTag("palt"), glyphSpec(alternatesWithRotation, 0, kProportionalAlternates, bit(1))},
    {openTypeTag("vpal"), glyphSpec(alternatesWithRotation, 1, kProportionalAlternates, bit(1))},
    {openTypeTag("mark"), kAlways},
    {openTypeTag("mkmk"), kAlways},
    {openTypeTag("kern"), positionSpec(kerningOn, 0, kKerning, bit(kKerningOn))},
};

// A named object because hasLayoutFeatures takes a pointer to a tag list, here a list of one.
constexpr uint32_t kTagKern = openTypeTag("kern");
constexpr uint32_t kTagTitl = openTypeTag("titl");

// The script tags by script code.
constexpr uint32_t kDflt = openTypeTag("DFLT");
struct ScriptTagEntry {
    int32_t code;
    uint32_t tag;
};
// Codes are sparse and may share a tag, as 27, 28 and 30 do with kana. Indic scripts such as
// Devanagari and Bengali are listed under their second-generation tags (dev2, bng2) only.
constexpr ScriptTagEntry kScriptTags[] = {
    {1, openTypeTag("arab")},  {2, openTypeTag("armn")},  {4, openTypeTag("bng2")},  {5, openTypeTag("bopo")},  {6, openTypeTag("brai")},
    {9, openTypeTag("cans")},  {10, openTypeTag("cher")}, {13, openTypeTag("cyrl")}, {14, openTypeTag("dev2")}, {16, openTypeTag("ethi")},
    {17, openTypeTag("geor")}, {20, openTypeTag("grek")}, {21, openTypeTag("gjr2")}, {22, openTypeTag("gur2")}, {23, openTypeTag("hang")},
    {24, openTypeTag("hani")}, {26, openTypeTag("hebr")}, {27, openTypeTag("kana")}, {28, openTypeTag("kana")}, {30, openTypeTag("kana")},
    {32, openTypeTag("khmr")}, {33, openTypeTag("knd2")}, {34, openTypeTag("lao ")}, {35, openTypeTag("latn")}, {38, openTypeTag("mlm2")},
    {39, openTypeTag("mong")}, {40, openTypeTag("mymr")}, {42, openTypeTag("ogam")}, {43, openTypeTag("ory2")}, {47, openTypeTag("runr")},
    {49, openTypeTag("sinh")}, {51, openTypeTag("syrc")}, {55, openTypeTag("tml2")}, {56, openTypeTag("tel2")}, {59, openTypeTag("thaa")},
    {60, openTypeTag("thai")}, {61, openTypeTag("tibt")},
};

// The match filter's view of one feature list.
struct FilterData {
    const GlyphBuffer* buffer;
    // These must be the specs of the very list whose tags go into the same applyLayoutFeatures
    // call, since the ordinals index both.
    const FeatureSpec* specs;
    int32_t count;
};

// Tests the whole span between the outer positions, so a glyph that a lookup skipped inside the
// match must satisfy the predicate too. The positions must come in ascending order.
bool specHolds(const GlyphBuffer& b, const FeatureSpec& spec, const int32_t* positions, int32_t count)
{
    if (!spec.predicate)
        return true;
    const int32_t first = positions[0];
    const int32_t last = positions[count - 1];
    // Positions lie between glyphs, so the first glyph's own is left out: a match over glyphs 4 to
    // 7 tests positions 5, 6 and 7, while a match on a single glyph tests none and holds.
    if (spec.onPositions) {
        for (int32_t p = first + 1; p <= last; ++p)
            if (!spec.predicate(b, p, spec.parameter))
                return false;
        return true;
    }
    for (int32_t i = first; i <= last; ++i)
        if (!spec.predicate(b, i, spec.parameter))
            return false;
    return true;
}

// Returns 1 to let a match through and 0 to refuse it. A lookup can belong to several features,
// and one of them holding over the entire span is enough; two features that each hold for half of
// it do not add up.
int32_t acceptMatch(void* user, GlyphRun*, const int32_t* positions, int32_t count, const uint16_t* ordinals,
                    int32_t groupSize)
{
    const auto* data = static_cast<const FilterData*>(user);
    const GlyphBuffer& b = *data->buffer;
    if (count <= 0)
        return 1;
    // 1. Never a substitute space.
    const int32_t first = positions[0] < positions[count - 1] ? positions[0] : positions[count - 1];
    // The positions may run downwards, so the two ends are put in order before the loops count
    // upwards. The span takes in unmatched glyphs as well, so a substitute space between two
    // matched glyphs also refuses the match.
    const int32_t last = positions[0] < positions[count - 1] ? positions[count - 1] : positions[0];
    for (int32_t i = first; i <= last && i < b.count(); ++i)
        if (b.kind(i) == GlyphKind::SubstituteSpace)
            return 0;
    // 2. Any owning feature whose predicate holds.
    const int32_t ordered[2] = {first, last};
    for (int32_t k = 0; k < groupSize; ++k) {
        const int32_t ordinal = ordinals[k];
        if (ordinal < data->count && specHolds(b, data->specs[ordinal], ordered, 2))
            return 1;
    }
    // Also the answer when no ordinal of the group falls inside the list.
    return 0;
}

// Whether every owning feature is a glyph predicate (or none is kept): a
// glyph for which none of them holds then refuses every match holding it.
bool refusesByGlyph(void* user, const uint16_t* ordinals, int32_t groupSize)
{
    const auto* data = static_cast<const FilterData*>(user);
    for (int32_t k = 0; k < groupSize; ++k) {
        const int32_t ordinal = ordinals[k];
        if (ordinal >= data->count)
            continue;
        const FeatureSpec& spec = data->specs[ordinal];
        // A feature without a predicate holds everywhere, and a position predicate cannot be
        // judged from one glyph, so either rules out the shortcut. A group of smcp and c2sc allows
        // it; adding liga to the group does not.
        if (!spec.predicate || spec.onPositions)
            return false;
    }
    return true;
}

// Run glyph p is a substitute space, or no owning glyph predicate holds
// for it: acceptMatch refuses every match holding it.
bool refusesAt(void* user, GlyphRun* run, int32_t p, const uint16_t* ordinals, int32_t groupSize)
{
    const auto* data = static_cast<const FilterData*>(user);
    const GlyphBuffer& b = *data->buffer;
    // The position given here is one of the run's and must be translated, whereas acceptMatch uses
    // its positions as buffer indices directly.
    const int32_t i = run->bufferIndex(p);
    if (b.kind(i) == GlyphKind::SubstituteSpace)
        return true;
    for (int32_t k = 0; k < groupSize; ++k) {
        const int32_t ordinal = ordinals[k];
        // The predicate is called without a null test, so this may be asked only for groups for
        // which refusesByGlyph returned true.
        if (ordinal < data->count && data->specs[ordinal].predicate(b, i, data->specs[ordinal].parameter))
            return false;
    }
    return true;
}

// A table's feature list: tags (0 for a feature left out) and specs.
struct FeatureList {
    const uint32_t* tags = nullptr;
    const FeatureSpec* specs = nullptr;
    int32_t count = 0;
};

// Applies one table's feature list with the filter; returns the new end.
int32_t applyList(GlyphBuffer& buffer, FontFace* face, uint32_t tableTag, uint32_t script, uint32_t language,
                  const FeatureList& list, int32_t start, int32_t end)
{
    const uint32_t* tags = list.tags;
    const int32_t count = list.count;
    bool any = false;
    for (int32_t k = 0; k < count; ++k)
        any = any || tags[k] != 0;
    // With every tag 0 no lookup can apply, so the stretch keeps its end and no run is set up.
    if (!any)
        return end;
    GlyphRun run(&buffer);
    // The filter holds a plain pointer to this local, so neither may be used after the call below
    // returns.
    FilterData data{&buffer, list.specs, count};
    opentype::LookupFilter filter;
    filter.accept = acceptMatch;
    filter.refusesByGlyph = refusesByGlyph;
    filter.refusesAt = refusesAt;
    filter.user = &data;
    return opentype::applyLayoutFeatures(face, tableTag, script, language, tags, count, &run, start, end, &filter,
                                         start, end);
}

// Tags and specs of the standard list plus the extras, with every feature
// whose condition does not occur set to tag 0.
int32_t buildList(const StandardFeature* standard, int32_t standardCount, FeatureExtras extras, int32_t maxExtras,
                  const FeatureConditionMask& mask, uint32_t* tags, FeatureSpec* specs)
{
    int32_t n = 0;
    for (int32_t k = 0; k < standardCount; ++k, ++n) {
        tags[n] = standard[k].tag;
        specs[n] = standard[k].spec;
    }
    if (extras)
        n += extras(tags + n, specs + n, maxExtras);
    for (int32_t k = 0; k < n; ++k) {
        bool holds = conditionHolds(mask, specs[k]);
        // A spec can name only one condition, and titl has two. Bits 1 and 6 of word 0 stand for
        // case mode 1 and title forms 1, so a stretch with case mode 0 and the title bit set keeps
        // titl, which its spec alone would drop.
        if (tags[k] == kTagTitl)  // case mode 1 or the title bit
            holds = (mask.words[0] & (bit(1) | bit(5 + 1))) != 0;
        // Only the tag is cleared. The entry keeps its slot, so the ordinals of the features after
        // it still lead to their own specs.
        if (!holds)
            tags[k] = 0;
    }
    return n;
}

// buildList through the lists built last on this thread (four per table:
// a paragraph's stretches ask for few). The list given is the remembered
// one, good until the next call for the same table on this thread (a pass
// applies its list before it asks again). A list is built straight into
// the slot it is remembered in, so a stretch clears no scratch arrays; a
// build that fails leaves its slot unused.
FeatureList rememberedList(int table, const StandardFeature* standard, int32_t standardCount, FeatureExtras extras,
                           int32_t maxExtras, const FeatureConditionMask& mask)
{
    constexpr int32_t kRoom = kStandardGsubFeatures + kMaxGsubExtras;
    static_assert(kRoom >= kStandardGposFeatures + kMaxGposExtras);
    struct Built {
        const StandardFeature* standard = nullptr;
        FeatureExtras extras = nullptr;
        FeatureConditionMask mask;
        int32_t count = 0;
        uint32_t tags[kRoom];
        FeatureSpec specs[kRoom];
    };
    constexpr int kKept = 4;
    // Being per thread, the lists need no lock. Table 0 is GSUB and 1 is GPOS, each with its own
    // slots, so building for one never pushes out the other's.
    thread_local Built built[2][kKept];
    thread_local int nextSlot[2] = {0, 0};
    for (const Built& b : built[table]) {
        // The extras function is compared by address, so it must give the same tags and specs on
        // every call. The standard count and maxExtras are not compared and must stay fixed for a
        // given list. A slot not yet filled has a null standard and cannot match.
        if (b.standard == standard && b.extras == extras && b.mask.words[0] == mask.words[0] &&
            b.mask.words[1] == mask.words[1] && b.count >= 0 && b.count <= kRoom)
            return {b.tags, b.specs, b.count};
    }
    Built& b = built[table][nextSlot[table]];
    // Slots are refilled in turn, however recently they were used: a fifth distinct list replaces
    // the first and overwrites the arrays that an older FeatureList still points to.
    nextSlot[table] = (nextSlot[table] + 1) % kKept;
    const int32_t n = buildList(standard, standardCount, extras, maxExtras, mask, b.tags, b.specs);
    b.standard = standard;
    b.extras = extras;
    b.mask = mask;
    b.count = n;
    if (n < 0 || n > kRoom)
        b.standard = nullptr;
    return {b.tags, b.specs, n};
}

} // namespace

uint32_t openTypeScriptTag(int32_t scriptCode)
{
    // By code, DFLT where the list has none: every stretch and every change
    // of script within one asks.
    constexpr int32_t kCodes = 65;
    // The table is filled at compile time, where a code of 65 or more in kScriptTags would be an
    // out-of-range write and stop the build. Code 14 gives dev2; code 3, which is not listed,
    // keeps DFLT.
    static constexpr auto kByCode = [] {
        std::array<uint32_t, kCodes> tags {};
        for (uint32_t& t : tags)
            t = kDflt;
        for (const ScriptTagEntry& e : kScriptTags)
            tags[size_t(e.code)] = e.tag;
        return tags;
    }();
    return scriptCode < 0 || scriptCode >= kCodes ? kDflt : kByCode[size_t(scriptCode)];
}

// A list longer than the room is cut short silently, and the return value counts what was written.
// The entries get the default spec, so they run unconditionally like kAlways.
int32_t appendPlainExtras(const uint32_t* list, int32_t count, uint32_t* tags, FeatureSpec* specs, int32_t room)
{
    int32_t n = 0;
    for (; n < count && n < room; ++n) {
        tags[n] = list[n];
        specs[n] = FeatureSpec{};
    }
    return n;
}

uint32_t languageTagOf(const GlyphBuffer& buffer, int32_t i)
{
    const fontengine::LocaleEntry* locale = buffer.locale(i);
    // A glyph without a locale takes the root locale's tag. The pass asks for its first glyph
    // only, so that glyph's language serves the whole stretch.
    return fontengine::LocaleTable::openTypeTag(locale ? locale : fontengine::LocaleTable::root());
}

// Sets a bit for each value seen, 0 included, so mixed formats set several bits of one field.
// Digit cases 0 and 1 in one stretch set bits 7 and 8 of word 0: lnum stays, while onum, which
// needs bit 9, is dropped.
FeatureConditionMask buildFeatureConditionMask(const GlyphBuffer& b, int32_t start, int32_t end)
{
    FeatureConditionMask mask;
    // A glyph whose shaping word, variant bits and next position's kerning
    // and ligature flags are the glyph before's adds nothing: most of a
    // stretch is such glyphs.
    uint32_t lastShaping = 0, lastPosition = 0, lastVariant = 0;
    for (int32_t i = start; i < end; ++i) {
        const uint32_t shapingWord = b.entry(i).shapingFlags;
        const uint32_t positionWord =
            i + 1 < end ? b.positionFlag(i + 1, PositionFlag::Kerning) << 8 | b.positionFlag(i + 1, PositionFlag::Ligatures)
                        : 0;
        const uint32_t variantWord = variant(b, i);
        if (i > start && i + 1 < end && shapingWord == lastShaping && positionWord == lastPosition &&
            variantWord == lastVariant)
            continue;
        lastShaping = shapingWord;
        lastPosition = positionWord;
        lastVariant = variantWord;
        uint32_t& w0 = mask.words[0];
        w0 |= bit(b.shaping(i, ShapingFlag::CaseMode));
        w0 |= bit(5 + b.shaping(i, ShapingFlag::TitleForms));
        w0 |= bit(7 + b.shaping(i, ShapingFlag::DigitCase));
        w0 |= bit(10 + b.shaping(i, ShapingFlag::DigitWidth));
        w0 |= bit(13 + b.shaping(i, ShapingFlag::SlashedZero));
        // The flags of position i + 1 are counted with glyph i, and the last glyph has no position
        // after it inside the stretch. A stretch of one glyph therefore sets none of these bits
        // and loses its kerning and ligature features.
        if (i + 1 < end) {
            const uint32_t ligatures = b.positionFlag(i + 1, PositionFlag::Ligatures);
            w0 |= bit(15 + b.positionFlag(i + 1, PositionFlag::Kerning));
            w0 |= bit(19 + (ligatures & 1));
            w0 |= bit(21 + (ligatures >> 1 & 1));
            w0 |= bit(23 + (ligatures >> 2 & 1));
            w0 |= bit(25 + (ligatures >> 3 & 1));
        }
        uint32_t& w1 = mask.words[1];
        w1 |= bit(eastAsianVariant(b, i));
        w1 |= bit(11 + kanaForms(b, i));
        w1 |= bit(13 + widthVariant(b, i));
        w1 |= bit(19 + proportionalKana(b, i));
        w1 |= bit(21 + proportionalAlternates(b, i));
        w1 |= bit(23 + italics(b, i));
    }
    return mask;
}

bool conditionHolds(const FeatureConditionMask& mask, const FeatureSpec& spec)
{
    // Numbers past the table count as unconditional too, which keeps the feature instead of
    // reading outside kConditions.
    if (spec.condition == 0 || spec.condition > 16)
        return true;
    const ConditionPlace place = kConditions[spec.condition];
    // Higher fields are still present after the shift, so conditionBits must stay within the
    // field's own width. For tnum, with base 10 and bit(2), this tests bit 12, which digit width 2
    // sets.
    return (mask.words[place.word] >> place.base & spec.conditionBits) != 0;
}

int32_t applyGenericFeatures(GlyphBuffer& buffer, int32_t start, int32_t end, uint32_t scriptTag,
                             FeatureExtras gsubExtras, FeatureExtras gposExtras, Fixed11 deviceResolution)
{
    if (buffer.error() || start >= end)
        return end;
    // 1. Face, language system, conditions.
    FontFace* face = buffer.face(start);
    // The first glyph's face is used throughout, so the caller must not pass a stretch that mixes
    // faces.
    if (!face) {
        buffer.setError(kShapingNoFace);
        return end;
    }
    const uint32_t language = languageTagOf(buffer, start);
    // Taken once, before GSUB, and used for both tables. It only shortens the lists; the filter
    // still tests the glyphs as they stand when a lookup matches.
    const FeatureConditionMask mask = buildFeatureConditionMask(buffer, start, end);
    // 2. GSUB.
    if (face->hasGSUB()) {
        const FeatureList list =
            rememberedList(0, kGsubFeatures, kStandardGsubFeatures, gsubExtras, kMaxGsubExtras, mask);
        end = applyList(buffer, face, opentype::kTagGSUB, scriptTag, language, list, start, end);
    }
    // 3. Metrics.
    buffer.takeGlyphMetrics(start, end, face, deviceResolution);
    // 4. The 'kern' table where GPOS has no kerning for the language system.
    bool kerning = false;
    // One kerned position is looked for first, so that a stretch without kerning asks neither the
    // face nor GPOS about it.
    for (int32_t p = start + 1; p < end && !kerning; ++p)
        kerning = buffer.positionFlag(p, PositionFlag::Kerning) == kKerningOn;
    if (kerning && face->hasKerning()) {
        uint32_t probe = 0;
        const bool gposKern =
            face->hasGPOS() &&
            opentype::hasLayoutFeatures(face, &probe, opentype::kTagGPOS, scriptTag, language, &kTagKern, 1);
        // Kerning from both sources would move a pair twice, so the kern table is used only where
        // GPOS offers none for this script and language.
        if (!gposKern) {
            for (int32_t p = start + 1; p < end; ++p) {
                if (buffer.positionFlag(p, PositionFlag::Kerning) != kKerningOn)
                    continue;
                // The error is local to the pair: a failed lookup leaves that pair unkerned and
                // the buffer's own error untouched.
                uint32_t pairError = 0;
                int32_t x = 0, y = 0;
                face->kerning(&pairError, buffer.code(p - 1), buffer.code(p), &x, &y);
                if (!pairError)
                    buffer.addMetricDeltas(p - 1, 0, 0, x, y);
            }
        }
    }
    // 5. GPOS.
    if (face->hasGPOS() && !buffer.error()) {
        // The mask is still the one from before GSUB, but end is the one GSUB returned.
        const FeatureList list =
            rememberedList(1, kGposFeatures, kStandardGposFeatures, gposExtras, kMaxGposExtras, mask);
        end = applyList(buffer, face, opentype::kTagGPOS, scriptTag, language, list, start, end);
    }
    return end;
}

} // namespace textlayout
