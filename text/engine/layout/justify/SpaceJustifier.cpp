// The space justifier: word spaces shrink and stretch (class 5), other white
// space is fixed (class 6), French puts a fixed space before and after its
// double punctuation and a thinner one before ! ? ; (class 7) and forbids
// the break after it; letter spacing takes over once the spaces are used
// up, allowed by default only for Thai and Lao.

#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/JustifierRecord.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include "base/Saturating.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <cstring>

namespace textlayout {

namespace {

constexpr int32_t kClassWordSpace = 5;
constexpr int32_t kClassFixedSpace = 6;
constexpr int32_t kClassThinSpace = 7;
constexpr Fixed11 kOne = kFixed11One;

struct SpaceJustifier : LineJustifier {
    bool french;
    bool deferFixedSpaces;  // classes 6 and 7 hang at a line end
    GlueSpec fixedSpace;    // class 6
    GlueSpec wordSpace;     // class 5
    GlueSpec thinSpace;     // class 7
    GlueSpec letterSpacing;
    // The maximum that setSpaceLetterSpacing returns to when switched off; fixed at creation from
    // the locale.
    Fixed11 defaultLetterMaximum;
};

const SpaceJustifier& self(const LineJustifier* j) { return *static_cast<const SpaceJustifier*>(j); }
SpaceJustifier& self(LineJustifier* j) { return *static_cast<SpaceJustifier*>(j); }

bool isSeparator(uint32_t c) { return c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The order of the tests matters. Tabs and separators are recognised by the first code even in a
// longer cluster; after that, a cluster of several glyphs is class 0, so a space carrying further
// glyphs is neither stretched nor deferred.
int32_t classOfCluster(const SpaceJustifier& j, GlyphBuffer& b, int32_t i, int32_t k, int32_t start, int32_t end)
{
    const uint32_t c = b.code(i);
    if (c == 0x09)
        return kClassTab;
    if (isSeparator(c))
        return kClassSeparator;
    if (k - i > 1)
        return kClassOther;
    if (c != 0x20)
        return fontengine::UnicodeProps::isWhiteSpace(int32_t(c)) ? kClassFixedSpace : kClassOther;
    if (!j.french)
        return kClassWordSpace;
    // Neighbours are read only inside the run, and 0 stands for none. A space at the edge of a
    // run, beside a nested group for instance, therefore stays a word space.
    const uint32_t before = i > start ? b.code(i - 1) : 0;
    const uint32_t after = k < end ? b.code(k) : 0;
    int32_t cls = kClassWordSpace;
    // The fixed-space test comes first, so a space between U+00AB and an exclamation mark is class
    // 6, not 7. A space between a word and an exclamation mark is class 7.
    if (before == 0xAB || after == ':' || after == 0xBB)
        cls = kClassFixedSpace;
    else if (after == '!' || after == '?' || after == ';')
        cls = kClassThinSpace;
    // Position k lies between the space and the glyph after it. Prohibiting the break there keeps
    // the punctuation from starting a line, or the text after U+00AB from leaving it. A kind
    // already set is respected.
    if (cls != kClassWordSpace && b.positionFlag(k, PositionFlag::BreakKind) == 0)
        b.setPositionFlag(k, PositionFlag::BreakKind, kBreakProhibited);
    return cls;
}

void assignClasses(const LineJustifier* justifier, GlyphBuffer* b, int32_t start, int32_t end)
{
    for (int32_t i = start; i < end;) {
        const int32_t k = b->atomEnd(i, end);
        const int32_t cls = classOfCluster(self(justifier), *b, i, k, start, end);
        for (int32_t g = i; g < k; ++g)
            b->setFlag(g, GlyphFlag::JustificationClass, uint32_t(cls));
        i = k;
    }
}

bool isDeferredClass(const LineJustifier* j, int32_t cls)
{
    // Word spaces are deferred unconditionally; only classes 6 and 7 depend on the record.
    if (cls == kClassSeparator || cls == kClassWordSpace)
        return true;
    return (cls == kClassFixedSpace || cls == kClassThinSpace) && self(j).deferFixedSpaces;
}

const GlueSpec* classGlue(const LineJustifier* j, int32_t cls)
{
    switch (cls) {
    case kClassWordSpace:
        return &self(j).wordSpace;
    case kClassFixedSpace:
        return &self(j).fixedSpace;
    case kClassThinSpace:
        return &self(j).thinSpace;
    default:
        return nullptr;
    }
}

bool tracksPair(const LineJustifier*, int32_t cls, int32_t neighbour, int32_t)
{
    // Class 6 is refused only as the glyph's own class. Word spaces and thin spaces still take
    // letter spacing.
    return neighbour != kClassTab && neighbour != kClassSeparator && cls != kClassTab && cls != kClassFixedSpace;
}

const GlueSpec* pairGlue(const LineJustifier* j, int32_t cls, int32_t neighbour, int32_t side)
{
    // Both sides of a pair share the one letter glue, and the test is the same as for tracking, so
    // the two answers cannot drift apart.
    return tracksPair(j, cls, neighbour, side) ? &self(j).letterSpacing : nullptr;
}

// With a maximum of 0 the letter glue can add no width, which is the default outside Thai and Lao.
bool needsTrackingFlag(const LineJustifier* j) { return self(j).letterSpacing.maximum == 0; }

bool hasNoWordGlue(const LineJustifier*, const WidthAccumulator* a)
{
    // Letter glue is numbered 2 in createSpace, the spaces 0 and 1, so a lowest priority of 2 or
    // more means that no space contributed fill.
    return a->lowestFillPriority() == kNoFillPriority || a->lowestFillPriority() >= 2;
}

void chooseLineEnd(const LineJustifier*, const WidthAccumulator* a, int32_t, const WidthAccumulator* b, int32_t,
    Fixed11 width, const GlyphBuffer*, int32_t* choice, int32_t* extra)
{
    const int32_t taken = chooseLeastAdjustment(*a, *b, width, extra);
    if (choice)
        *choice = taken;
}

bool isExactly(const char* locale, size_t length, const char* name)
{
    // The length is compared first, so "fr-CA" does not match "fr" and the locale need not be
    // null-terminated. A null locale matches nothing.
    return locale && length == std::strlen(name) && std::memcmp(locale, name, length) == 0;
}

Fixed11 toFactor(double value) { return base::saturatingToInt32(value * kOne + 0.5); }

} // namespace

LineJustifier* LineJustifier::createSpace(LayoutHost* host, uint32_t* error, const char* locale, size_t localeLength)
{
    // The null placement entry makes assignPlacements use the full-width code for every character.
    static constexpr LineJustifier kOperations{nullptr, JustifierKind::Space, LineJustification::AllButLast, nullptr,
        nullptr, textlayout::assignClasses, textlayout::isDeferredClass, textlayout::classGlue, textlayout::pairGlue,
        textlayout::needsTrackingFlag, textlayout::hasNoWordGlue, textlayout::tracksPair, textlayout::chooseLineEnd};
    auto* j = makeJustifierRecord<SpaceJustifier>(host, error, kOperations);
    if (!j)
        return nullptr;
    j->french = isExactly(locale, localeLength, "fr");
    j->deferFixedSpaces = true;
    // Minimum, optimum and maximum are equal, so addGlue counts the width but adds no stretch or
    // shrink for this glue.
    j->fixedSpace = {1, kOne, kOne, kOne, 1, 1};
    // A space with an advance of 500 can go from 250 to 750. Level 0 makes word spaces give way
    // before letter spacing at level 2.
    j->wordSpace = {0, kOne / 2, kOne, kOne + kOne / 2, 0, 0};
    // Rigid at half the advance: 500 gives 250.
    j->thinSpace = {1, kOne / 2, kOne / 2, kOne / 2, 1, 1};
    const bool letters = isExactly(locale, localeLength, "th") || isExactly(locale, localeLength, "lo");
    j->defaultLetterMaximum = letters ? kOne : 0;
    // The optimum of 0 leaves the natural width of the text unchanged; only stretching can open
    // the letters.
    j->letterSpacing = {2, 0, 0, j->defaultLetterMaximum, 2, 2};
    return j;
}

void LineJustifier::destroy(LineJustifier* justifier)
{
    if (justifier)
        justifier->host->free(justifier->host, justifier);
}

void setSpaceWordSpacing(LineJustifier* justifier, double minimum, double optimum, double maximum)
{
    if (justifier->kind != JustifierKind::Space)
        return;
    GlueSpec& g = self(justifier).wordSpace;
    // Replaces the whole glue, keeping level 0. Accumulators that already added the old glue keep
    // the amounts they took from it.
    g = {0, toFactor(minimum), toFactor(optimum), toFactor(maximum), 0, 0};
}

void setSpaceLetterSpacing(LineJustifier* justifier, bool on)
{
    if (justifier->kind != JustifierKind::Space)
        return;
    SpaceJustifier& j = self(justifier);
    j.letterSpacing = {2, 0, 0, on ? kOne : j.defaultLetterMaximum, 2, 2};
}

bool spaceIsFrench(const LineJustifier* justifier)
{
    return justifier->kind == JustifierKind::Space && self(justifier).french;
}

const GlueSpec& spaceLetterSpacingGlue(const LineJustifier* justifier) { return self(justifier).letterSpacing; }

} // namespace textlayout
