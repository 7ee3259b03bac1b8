#pragma once
// A block's content as the layout engine's paragraph: the characters of
// every element in text order, each entry carrying its format's face, size
// and settings; graphics as one inline box each; rotated elements as
// nested runs. Every call here runs with the engine lock held and may raise
// script errors; a raised build leaves the block's state at "nothing
// built", so nothing reads a half-built paragraph.

#include <cstdint>

namespace textlayout {
class GlyphBuffer;
struct HyphenationProvider;
struct LineJustifier;
}

namespace coreplayer {

class TextBlockObject;
class TextJustifierObject;

namespace textengine {

// Client data words of an entry (GlyphBuffer::clientData, 24 bytes): the
// format's identity (its order of first use in the build), the render
// word of its font description, the bold and italic words fallback opens
// read, the colour word (alpha on top); an
// inline graphic's entry holds its text index + 1 in the last word.
enum ClientWord { kFormatIdentity = 0, kRenderWord = 1, kBoldWord = 2, kItalicWord = 3, kColorWord = 4, kGraphicIndexWord = 5 };
// The render word: the description's renderingMode (0 "cff", 1 "normal")
// and, shifted by 8, its cffHinting (0 "none", 1 "horizontalStem").
constexpr uint32_t kRenderingModeNormal = 1;
constexpr uint32_t kRenderingModeMask = 0xff;

// Builds the block's paragraph from its content (the old one released
// first). IllegalOperationError 2175 for a text or graphic without format,
// Error 2192 for an unpaired surrogate, ArgumentError 2005 for a foreign
// element, Error 2161 for groups nested deeper than kMaxGroupDepth or any
// other engine failure, Error 1000 when memory runs out.
void buildParagraph(TextBlockObject* block);

// Break classes from the justifier and shaping of a built paragraph.
void shapeParagraph(TextBlockObject* block, textlayout::LineJustifier* justifier);

// The eight baseline integers of entries [start, end) in engine units:
// the six baselines, then the line's ascent and descent (positive up and
// negative down) as baselineZero picks them.
void lineBaselineMetrics(TextBlockObject* block, int32_t start, int32_t end, bool vertical, int32_t out[8]);

// The engine justifier of a script justifier (null with the error word).
textlayout::LineJustifier* engineJustifier(TextJustifierObject* justifier, uint32_t* error);

// The soft-hyphen context of a block: the hyphenation provider line
// composition consults; made on the first soft hyphen, freed with the
// paragraph.
struct SoftHyphenContext;
SoftHyphenContext* createSoftHyphenContext(TextBlockObject* block);
void destroySoftHyphenContext(SoftHyphenContext* context);
textlayout::HyphenationProvider* hyphenationOf(SoftHyphenContext* context);

} // namespace textengine
} // namespace coreplayer
