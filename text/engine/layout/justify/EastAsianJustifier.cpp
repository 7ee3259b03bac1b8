// The East Asian justifier: full-width punctuation set half-width, the
// class-pair glue table between neighbouring clusters, hanging spaces, and
// the line-end choice of the three styles. Tables in EastAsianTables.cpp.

#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/JustifierRecord.h"
#include "text/engine/layout/justify/LineJustifier.h"

namespace textlayout {

namespace {

constexpr int32_t kClassIdeographicSpace = 24;
constexpr int32_t kClassAlphabetic = 37;
constexpr int32_t kClassSpace = 38;

struct EastAsianJustifier : LineJustifier {
    EastAsianStyle style;
    bool hangTrailingIdeographicSpaces;  // composeTrailingIdeographicSpaces inverted
    int32_t hostRules;                   // the host's option 1
};

// The cast is unchecked. The operations below are reached through a record of this kind, and the
// public setters and getters test kind before they call this.
const EastAsianJustifier& self(const LineJustifier* j) { return *static_cast<const EastAsianJustifier*>(j); }
EastAsianJustifier& self(LineJustifier* j) { return *static_cast<EastAsianJustifier*>(j); }

int characterPlacement(const LineJustifier*, int32_t codePoint, bool vertical)
{
    return eastasian::placementCode(codePoint, vertical);
}

// Walks cluster by cluster: the first glyph's code and rotation decide the class, and every glyph
// of the cluster receives it.
void assignClasses(const LineJustifier*, GlyphBuffer* b, int32_t start, int32_t end)
{
    for (int32_t i = start; i < end;) {
        const int32_t k = b->atomEnd(i, end);
        const int32_t c = int32_t(b->code(i));
        const bool vertical = isVerticalRotation(int32_t(b->flag(i, GlyphFlag::Rotation)));
        // U+2013 bypasses the table: class 37 in horizontal text, the default class 30 in vertical
        // text.
        int32_t cls = c == 0x2013 ? (vertical ? eastasian::kDefaultClass : kClassAlphabetic)
                                  : eastasian::characterClass(c, vertical);
        // A space that shares its cluster with further glyphs is no longer plain white space. As
        // class 37 it is not deferred at a line end, as class 38 would be.
        if (cls == kClassSpace && k - i > 1)
            cls = kClassAlphabetic;
        for (int32_t g = i; g < k; ++g)
            b->setFlag(g, GlyphFlag::JustificationClass, uint32_t(cls));
        i = k;
    }
}

// Separators and spaces are deferred regardless of settings; class 24 follows the record's flag,
// so setComposeTrailingIdeographicSpaces changes the answer here.
bool isDeferredClass(const LineJustifier* j, int32_t cls)
{
    return cls == kClassSeparator || cls == kClassSpace
        || (cls == kClassIdeographicSpace && self(j).hangTrailingIdeographicSpaces);
}

const GlueSpec* classGlue(const LineJustifier*, int32_t) { return nullptr; }

const GlueSpec* pairGlue(const LineJustifier*, int32_t cls, int32_t neighbour, int32_t side)
{
    const int32_t own = eastasian::classGroup(cls);
    const int32_t other = eastasian::classGroup(neighbour);
    // One table byte serves both sides of a pair: the high four bits number the glue for the left
    // class, the low four that for the right class. With side 1 the neighbour is on the left, so
    // the pair is looked up as (other, own) and the low half is read. A byte 0x52 would give glue
    // 5 to the left class and glue 2 to the right one.
    const int32_t index = side == 1 ? eastasian::pairByte(other, own) & 0x0F : eastasian::pairByte(own, other) >> 4;
    // Index 0 means the pair has no glue; the glue table itself is numbered from 1.
    return index ? &eastasian::pairGlue(index) : nullptr;
}

bool tracksPair(const LineJustifier*, int32_t cls, int32_t neighbour, int32_t)
{
    return neighbour != kClassTab && neighbour != kClassSeparator && cls != kClassTab;
}

bool needsTrackingFlag(const LineJustifier*) { return false; }

bool hasNoWordGlue(const LineJustifier*, const WidthAccumulator*) { return true; }

int32_t classAt(const GlyphBuffer* b, int32_t i)
{
    // The -1 for a null buffer or an index outside it lies in none of the class ranges tested in
    // chooseLineEnd, so a missing neighbour never pulls the line to B.
    return b && i >= 0 && i < b->count() ? int32_t(b->flag(i, GlyphFlag::JustificationClass)) : -1;
}

void chooseLineEnd(const LineJustifier* j, const WidthAccumulator* a, int32_t positionA, const WidthAccumulator* b,
    int32_t positionB, Fixed11 width, const GlyphBuffer* buffer, int32_t* choice, int32_t* extra)
{
    // A, the break that fits, is the default. PushOutOnly leaves it as it is, and the other two
    // styles may change it.
    int32_t taken = 1;
    switch (self(j).style) {
    case EastAsianStyle::PrioritizeLeastAdjustment:
        // No level is requested from the comparison, since *extra is reported as 0 for all styles.
        taken = chooseLeastAdjustment(*a, *b, width, nullptr);
        break;
    case EastAsianStyle::PushOutOnly:
        break;
    case EastAsianStyle::PushInKinsoku: {
        // The glyph at position A would open the next line if A were taken; the glyph before
        // position B would close this line if B were taken.
        const int32_t atA = classAt(buffer, positionA);
        const int32_t beforeB = classAt(buffer, positionB - 1);
        const bool opensAtA = atA >= 5 && atA <= 7;
        const bool clingsBeforeB = (beforeB >= 5 && beforeB <= 21) || (beforeB >= 25 && beforeB <= 27);
        // B wins only when one of the two classes asks for it and the longer line can shrink to
        // the width. With class 6 at A and a fitting B the choice is 0; with class 12 at A and
        // class 22 before B it stays 1, however well B fits.
        if ((opensAtA || clingsBeforeB) && b->canFit(width))
            taken = 0;
        break;
    }
    }
    if (choice)
        *choice = taken;
    if (extra)
        *extra = 0;
}

} // namespace

LineJustifier* LineJustifier::createEastAsian(LayoutHost* host, uint32_t* error)
{
    static constexpr LineJustifier kOperations{nullptr, JustifierKind::EastAsian, LineJustification::AllButLast,
        nullptr, textlayout::characterPlacement, textlayout::assignClasses, textlayout::isDeferredClass,
        textlayout::classGlue, textlayout::pairGlue, textlayout::needsTrackingFlag, textlayout::hasNoWordGlue,
        textlayout::tracksPair, textlayout::chooseLineEnd};
    // The shared part is copied from kOperations and the host set in there, so only the fields of
    // this kind remain to be filled.
    auto* j = makeJustifierRecord<EastAsianJustifier>(host, error, kOperations);
    if (!j)
        return nullptr;
    j->style = EastAsianStyle::PushInKinsoku;
    // Stored in the inverted sense: true here means that composesTrailingIdeographicSpaces answers
    // false for a new record.
    j->hangTrailingIdeographicSpaces = true;
    j->hostRules = fontengine::queryOption(host, 1, 0);
    return j;
}

void setEastAsianStyle(LineJustifier* justifier, EastAsianStyle style)
{
    if (justifier->kind == JustifierKind::EastAsian)
        self(justifier).style = style;
}

EastAsianStyle eastAsianStyle(const LineJustifier* justifier)
{
    // A justifier of the other kind reports the same style a new East Asian one starts with,
    // rather than failing.
    return justifier->kind == JustifierKind::EastAsian ? self(justifier).style : EastAsianStyle::PushInKinsoku;
}

void setComposeTrailingIdeographicSpaces(LineJustifier* justifier, bool compose)
{
    if (justifier->kind == JustifierKind::EastAsian)
        self(justifier).hangTrailingIdeographicSpaces = !compose;
}

bool composesTrailingIdeographicSpaces(const LineJustifier* justifier)
{
    return justifier->kind == JustifierKind::EastAsian && !self(justifier).hangTrailingIdeographicSpaces;
}

} // namespace textlayout
