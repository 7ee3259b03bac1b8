#pragma once
// The native halves of zolvo.text.engine's TextBlock and TextLine.
//
// A block owns a content tree and the lines made from it, a doubly linked
// list through the lines' previous and next links. Its paragraph is a
// textlayout::GlyphBuffer built from the content (Paragraph.cpp): one entry
// per character, each with its format's face, size and settings; an entry's
// client data holds the identity of its ElementFormat and the bold and
// italic words fallback opens read. Line creation (LineCreation.cpp) breaks
// the paragraph one line at a time with GlyphBuffer::composeLine, under the
// engine lock.
//
// Validity words of lines: "valid", "possiblyInvalid", "invalid", "static".
// Edits of the content invalidate lines for a content change: every line
// from the one before the edit on becomes "invalid" and the paragraph is
// dropped. A line made in the middle of the list invalidates the lines it
// overlaps and makes the later ones "possiblyInvalid"; when it ends where
// the old following line began they become "valid" again.

#include "player/display/script/objects/ContainerObject.h"
#include "text/compact/RetainedFonts.h"
#include "text/script/EngineLine.h"
#include "text/script/TextLineRenderNode.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>
#include <vector>

namespace textlayout {
class GlyphBuffer;
struct LineJustifier;
}

namespace coreplayer {

class ContentElementObject;
class FontDescriptionObject;
class EventDispatcherObject;
class EventObject;
class PlayerOxmCore;
class TextJustifierObject;
class TextLineMirrorRegionObject;
class TextLineObject;

namespace textengine {
struct SoftHyphenContext;
}

enum class LineValidity : uint8_t { Valid, PossiblyInvalid, Invalid, Static };

// Where the paragraph is: nothing built, built (entries, formats and
// segmentation), shaped for line creation.
enum class ParagraphState : uint8_t { None, Built, Shaped };

// The deepest nesting of groups a paragraph is built from; deeper content
// is refused as a layout failure (Error 2161) before any recursion.
constexpr int32_t kMaxGroupDepth = 256;
// The widest line a script may ask for, in pixels.
constexpr double kMaxLineWidth = 1000000;

class TextBlockObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    ~TextBlockObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    bool get_applyNonLinearFontScaling() { return m_applyNonLinearFontScaling; }
    void set_applyNonLinearFontScaling(bool value) { m_applyNonLinearFontScaling = value; }
    FontDescriptionObject* get_baselineFontDescription() { return m_baselineFontDescription; }
    void set_baselineFontDescription(FontDescriptionObject* value);
    double get_baselineFontSize() { return m_baselineFontSize; }
    // ArgumentError 2004 below 0; NaN is stored.
    void set_baselineFontSize(double value);
    qorex::String* get_baselineZero();
    void set_baselineZero(qorex::String* value);
    int32_t get_bidiLevel() { return m_bidiLevel; }
    void set_bidiLevel(int32_t value);
    ContentElementObject* get_content() { return m_content; }
    // A TextElement, GraphicElement or GroupElement outside any group, or
    // null (ArgumentError 2004 otherwise).
    void set_content(ContentElementObject* value);
    TextLineObject* get_firstInvalidLine();
    TextLineObject* get_firstLine() { return m_firstLine; }
    TextLineObject* get_lastLine() { return m_lastLine; }
    qorex::String* get_lineRotation();
    void set_lineRotation(qorex::String* value);
    qorex::String* get_textLineCreationResult() { return m_creationResult; }
    qorex::Atom get_userData() { return m_userData; }
    void set_userData(qorex::Atom value);
    TextJustifierObject* getTextJustifier() { return m_textJustifier; }
    void setTextJustifier(TextJustifierObject* value);
    qorex::OxmObject* getTabStops() { return m_tabStops; }
    // Null clears; otherwise non-null entries with positions that never
    // decrease from 0 (NaN fails), else ArgumentError 2004.
    void setTabStops(qorex::OxmObject* value);
    TextLineObject* getTextLineAtCharIndex(int32_t charIndex);
    int32_t findNextAtomBoundary(int32_t index) { return boundary(index, true, false); }
    int32_t findPreviousAtomBoundary(int32_t index) { return boundary(index, false, false); }
    int32_t findNextWordBoundary(int32_t index) { return boundary(index, true, true); }
    int32_t findPreviousWordBoundary(int32_t index) { return boundary(index, false, true); }
    void releaseLines(TextLineObject* firstLine, TextLineObject* lastLine) { release(firstLine, lastLine, false); }
    void releaseLineCreationData();
    TextLineObject* DoCreateTextLine(TextLineObject* previousLine, double width, double lineOffset, bool fitSomething,
                                     TextLineObject* reuseLine);
    // The XML of the valid lines from the first on (LineDump.cpp).
    qorex::String* dump();

    // ---- For the content elements and the lines ----
    // The line holding text index i; with 'quiet', null for an index out of
    // range or past the lines made so far.
    TextLineObject* lineAtIndex(int32_t index, bool quiet);
    void invalidateLines(TextLineObject* first, TextLineObject* last, bool contentChanged);
    void invalidateRange(int32_t begin, int32_t length, bool contentChanged);
    void invalidateAll() { invalidateLines(m_firstLine, m_lastLine, true); }
    void invalidateFrom(int32_t begin);
    // Releases [first, last] (either order); with 'quiet', nulls and lines
    // of other blocks do nothing instead of raising.
    void release(TextLineObject* first, TextLineObject* last, bool quiet);
    void firstInvalidLineChanged()
    {
        m_firstInvalidStale = true;
        m_firstInvalidLine = nullptr;
    }
    int32_t contentLength();

    // ---- Read by paragraph building and line creation ----
    textlayout::GlyphBuffer* paragraph() const { return m_paragraph; }
    void setParagraph(textlayout::GlyphBuffer* paragraph);
    ParagraphState state() const { return m_state; }
    void setState(ParagraphState state) { m_state = state; }
    int32_t lineRotation() const { return m_lineRotation; }
    int32_t baselineZero() const { return m_baselineZero; }
    textengine::SoftHyphenContext* softHyphens() const { return m_softHyphens; }
    void setSoftHyphens(textengine::SoftHyphenContext* context) { m_softHyphens = context; }
    bool surrogates() const { return m_surrogates; }
    void setSurrogates(bool on) { m_surrogates = on; }
    void setHasEventMirrors(bool on) { m_hasEventMirrors = on; }
    bool hasEventMirrors() const { return m_hasEventMirrors; }
    void setCreationResult(const char* word);
    // The movie fonts the paragraph's faces belong to, held while it lives.
    text::RetainedFonts& retainedFonts() { return m_fonts; }

private:
    int32_t boundary(int32_t index, bool next, bool word);
    void traceLine(TextLineObject* made, double width);
    // Builds the paragraph under the lock when none is built; false (the
    // error reported as uncaught) when building raised.
    bool ensureBuiltForQuery();
    void linkLines(TextLineObject* a, TextLineObject* b);

    // Declared before the paragraph: they outlive its faces.
    text::RetainedFonts m_fonts;
    textlayout::GlyphBuffer* m_paragraph = nullptr;
    int32_t m_lineRotation = 0;
    int32_t m_baselineZero = 3;
    textengine::SoftHyphenContext* m_softHyphens = nullptr;
    bool m_applyNonLinearFontScaling = false;
    FontDescriptionObject* m_baselineFontDescription = nullptr;   // traced
    double m_baselineFontSize = 12;
    ContentElementObject* m_content = nullptr;                    // traced
    int32_t m_bidiLevel = 0;
    TextLineObject* m_firstInvalidLine = nullptr;                 // traced
    bool m_firstInvalidStale = false;
    TextLineObject* m_firstLine = nullptr;                        // traced
    TextLineObject* m_lastLine = nullptr;                         // traced
    TextJustifierObject* m_textJustifier = nullptr;               // traced
    qorex::OxmObject* m_tabStops = nullptr;                       // traced
    ParagraphState m_state = ParagraphState::None;
    bool m_hasEventMirrors = false;
    qorex::String* m_creationResult = nullptr;                    // traced
    bool m_surrogates = false;
    // Held strongly: a released line stays alive while it is the last made.
    TextLineObject* m_lastCreated = nullptr;                      // traced
    qorex::Atom m_userData = qorex::kUndefinedAtom;               // traced

    friend class TextLineObject;
    friend struct LineCreation;
};

// One atom of a line: a cluster with its box in engine units (y down).
struct AtomRecord {
    int32_t index = -1;
    int32_t left = 0, bottom = 0, right = 0, top = 0;
    int32_t center = 0;
    int32_t begin = 0, end = 0;   // text indices, begin <= end
    int32_t rotation = 0;
    int32_t bidiLevel = 0;
    bool wordBoundaryOnLeft = false;
    bool graphic = false;   // an inline graphic: its element is the content's at 'begin'
};

// What line breaking gave a line, in engine units and entries.
struct LineBreak {
    int32_t visibleEnd = 0;
    int32_t end = 0;
    int32_t unjustifiedWidth = 0;
    int32_t textWidth = 0;
    bool hasTabs = false;
    bool replay = false;
};

class TextLineObject final : public ContainerObject {
public:
    TextLineObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // A new line with its node, for line creation.
    static TextLineObject* create(TextBlockObject* block);

    // ---- Natives ----
    double get_ascent() { return m_ascent / 2048.0; }
    double get_descent() { return -m_descent / 2048.0; }
    double get_textHeight() { return get_ascent() + get_descent(); }
    double get_totalAscent();
    double get_totalDescent();
    double get_totalHeight() { return get_totalAscent() + get_totalDescent(); }
    double get_textWidth() { return m_textWidth; }
    double get_unjustifiedTextWidth() { return m_unjustifiedTextWidth; }
    double get_specifiedWidth() { return m_specifiedWidth; }
    int32_t get_textBlockBeginIndex() { return m_textBlockBeginIndex; }
    int32_t get_rawTextLength() { return m_rawTextLength; }
    int32_t get_atomCount() { return m_atomCount; }
    bool get_hasTabs() { return m_hasTabs; }
    bool get_hasGraphicElement() { return m_graphicCount > 0; }
    TextBlockObject* get_textBlock() { return m_textBlock; }
    TextLineObject* get_nextLine() { return m_nextLine; }
    TextLineObject* get_previousLine() { return m_previousLine; }
    qorex::String* get_validity();
    // Only valid or possiblyInvalid → invalid or static, invalid → static;
    // TypeError 2007 for null, ArgumentError 2008 otherwise.
    void set_validity(qorex::String* value);
    qorex::Atom get_userData() { return m_userData; }
    void set_userData(qorex::Atom value);
    double getBaselinePosition(qorex::String* baseline);
    int32_t getAtomIndexAtPoint(double stageX, double stageY);
    int32_t getAtomIndexAtCharIndex(int32_t charIndex);
    qorex::OxmObject* getAtomBounds(int32_t atomIndex);
    int32_t getAtomBidiLevel(int32_t atomIndex) { return atomAt(atomIndex).bidiLevel; }
    qorex::String* getAtomTextRotation(int32_t atomIndex);
    int32_t getAtomTextBlockBeginIndex(int32_t atomIndex) { return atomAt(atomIndex).begin; }
    int32_t getAtomTextBlockEndIndex(int32_t atomIndex) { return atomAt(atomIndex).end; }
    double getAtomCenter(int32_t atomIndex) { return atomAt(atomIndex).center / 2048.0; }
    bool getAtomWordBoundaryOnLeft(int32_t atomIndex) { return atomAt(atomIndex).wordBoundaryOnLeft; }
    DisplayObject* getAtomGraphic(int32_t atomIndex);
    // The line's XML; null unless the line is valid (LineDump.cpp).
    qorex::String* dump();
    // Mirror regions (MirrorRegions.cpp): the vector, null when none;
    // the first region whose mirror is 'mirror', else null.
    qorex::OxmObject* get_mirrorRegions();
    TextLineMirrorRegionObject* getMirrorRegion(EventDispatcherObject* mirror);

    // Events reaching a line with regions go on to their mirrors
    // (MirrorEvents.cpp).
    bool hasListenersFor(qorex::String* type, bool securityFiltered) override;
    void invokeListeners(EventObject* event, PlayerOxmCore* core, bool currentTargetIsStage) override;

    // ---- For the block and line creation ----
    LineValidity validity() const { return m_validity; }
    // Stores; "static" drops the block. With 'notifyBlock' the block's
    // first-invalid cache goes stale.
    void setValidity(LineValidity v, bool notifyBlock);
    int32_t startEntry() const { return m_startEntry; }
    int32_t endEntry() const { return m_endEntry; }
    bool replayFlag() const { return m_replay; }
    bool fitOne() const { return m_fitOne; }
    void setLinks(TextLineObject* previous, TextLineObject* next);
    void setPrevious(TextLineObject* previous);
    void setNext(TextLineObject* next);
    void setBlock(TextBlockObject* block);
    void setRawTextLength(int32_t length) { m_rawTextLength = length; }

    struct Setup {
        TextBlockObject* block = nullptr;
        TextLineObject* previous = nullptr;
        TextLineObject* next = nullptr;
        double width = 0;
        int32_t startEntry = 0;
        int32_t begin = 0, visibleEnd = 0, end = 0;
        const int32_t* metrics = nullptr;   // six baselines, ascent, descent
        LineBreak lineBreak;
        bool fitOne = false;
        bool reused = false;
    };
    // Fills the line from a break (the block's paragraph must exist).
    void setUp(const Setup& s);

    // Logical bounds in twips: xmin, xmax, ymin, ymax.
    const int32_t* logicalBounds() const { return m_logical; }
    const int32_t* inkBounds() const { return m_ink; }

    // The node's drawing (TextLineRenderNode.h).
    TextLineRenderNode& renderNode() { return m_renderNode; }
    // How many times the line has been set up (its faces may change each time).
    uint32_t setupCount() const { return m_setupCount; }

    // ---- For the line's dump, drawing and mirror regions ----
    const textengine::EngineLine& engineLine() const { return m_engineLine; }
    int32_t ascentUnits() const { return m_ascent; }
    int32_t descentUnits() const { return m_descent; }
    int32_t lineRotationCode() const { return m_lineRotation; }
    // The graphic of the graphic element at a text index of the block's
    // content; null when there is none.
    DisplayObject* graphicAtTextIndex(int32_t textIndex);
    const std::vector<AtomRecord>& atoms() const { return m_atoms; }
    const text::RetainedFonts& retainedFonts() const { return m_fonts; }
    int32_t mirrorRegionCount() const;
    TextLineMirrorRegionObject* mirrorRegion(int32_t index) const;
    void appendMirrorRegion(TextLineMirrorRegionObject* region);
    void clearMirrorRegions();

private:
    // The atom at 'index' (RangeError 2006 outside 0..atomCount-1).
    const AtomRecord& atomAt(int32_t index);
    // The clusters of the line's entries in display order, with their boxes: the
    // atom table every atom query reads, made once at set-up so that later
    // changes of the paragraph never reach a line.
    void walkContent(TextBlockObject* block);
    void placeGraphics(TextBlockObject* block);
    void showBounds();
    void resetDisplayState();

    TextBlockObject* m_textBlock = nullptr;       // traced
    TextLineObject* m_nextLine = nullptr;         // traced
    TextLineObject* m_previousLine = nullptr;     // traced
    LineValidity m_validity = LineValidity::Valid;
    int32_t m_startEntry = 0;
    int32_t m_visibleEndEntry = 0;
    int32_t m_endEntry = 0;
    bool m_replay = false;
    bool m_fitOne = false;
    bool m_hasTabs = false;
    int32_t m_rawTextLength = 0;
    int32_t m_textBlockBeginIndex = 0;
    double m_specifiedWidth = 0;
    double m_unjustifiedTextWidth = 0;
    double m_textWidth = 0;
    int32_t m_logical[4] = {};
    int32_t m_ink[4] = {};
    int32_t m_atomCount = 0;
    int32_t m_graphicCount = 0;
    std::vector<AtomRecord> m_atoms;
    int32_t m_baselines[6] = {};
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    int32_t m_lineRotation = 0;
    int32_t m_graphicsAscent = 0;
    int32_t m_graphicsDescent = 0;
    uint32_t m_setupCount = 0;
    qorex::Atom m_userData = qorex::kUndefinedAtom;   // traced
    // The movie fonts of the line's glyphs, held while the line lives;
    // declared before the engine line and the node, which read their faces.
    text::RetainedFonts m_fonts;
    textengine::EngineLine m_engineLine;
    TextLineRenderNode m_renderNode {*this};
    qorex::OxmObject* m_mirrorRegions = nullptr;   // traced: a Vector of TextLineMirrorRegion
};

} // namespace coreplayer

namespace qorex {
using coreplayer::TextBlockObject;
using coreplayer::TextLineObject;
}
