#pragma once
// Line composition: GlyphBuffer::composeLine fits one line of a shaped
// buffer into a width. It walks the clusters from the line start
// (LineMeasure.h), remembering the last position that fits (FC), the last
// legal break that fits (LB) and the first legal break that does not (OV);
// takes LB, else the narrower of FC and OV; composes again with letter
// spacing when a justified line has nothing else to stretch; lets the
// justifier choose between the line and OV; tries the hyphenation points of
// the overflowing word; then fits the line to its target width and spreads
// the justification over its glyphs. Nested groups on the line are composed
// with unlimited width.

#include "text/engine/layout/compose/LineMeasure.h"

#include <cstdint>

namespace textlayout {

// A width that never runs out: no fitting candidate is recorded.
constexpr Fixed11 kUnlimitedWidth = INT32_MAX;

constexpr uint32_t kComposeNoMemory = layoutErrorCode(50, LayoutModule::Justification, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kComposeArguments = layoutErrorCode(51, LayoutModule::Justification, LayoutErrorKind::BadInput);

struct LineResult {
    int32_t contentEnd = 0;     // end of the last counted cluster (hanging spaces excluded)
    int32_t lineEnd = 0;        // the break position (hanging spaces included)
    Fixed11 naturalWidth = 0;
    Fixed11 justifiedWidth = 0; // the width fitting reached
    bool tabPending = false;
    int32_t reserved = 0;
};

// Hyphenation points of a word. begin gives a cursor over the text
// [textStart, textEnd) (null when there are none); a cursor's replacement
// is a shaped buffer of the word hyphenated at its current point, covering
// the text offsets [*sourceStart, *sourceEnd), given back through release.
struct HyphenationCursor {
    void* user = nullptr;
    bool (*hasCandidate)(HyphenationCursor* cursor) = nullptr;
    void (*next)(HyphenationCursor* cursor) = nullptr;
    GlyphBuffer* (*replacement)(HyphenationCursor* cursor, uint32_t* error, uint32_t* sourceStart,
                                uint32_t* sourceEnd) = nullptr;
    void (*release)(HyphenationCursor* cursor, GlyphBuffer* buffer) = nullptr;
};
struct HyphenationProvider {
    void* user = nullptr;
    HyphenationCursor* (*begin)(HyphenationProvider* provider, uint32_t* error, uint32_t textStart,
                                uint32_t textEnd) = nullptr;
    void (*end)(HyphenationProvider* provider, uint32_t* error, HyphenationCursor* cursor) = nullptr;
};

} // namespace textlayout
