// TextBlock's native half: settings, the line list and its validity
// bookkeeping, releasing lines, and the boundary queries.

#include "text/script/LineNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/script/ContentNatives.h"
#include "text/script/EngineNatives.h"
#include "text/script/EnumWords.h"
#include "text/script/Paragraph.h"
#include "text/script/host/ResultCodes.h"
#include "text/script/host/TextEngineLock.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <utility>

namespace coreplayer {

using namespace qorex;
using namespace textengine;

namespace {

// Raises the ArgumentError and never returns. The setters here call it before their first write,
// so a refused value leaves the old setting in place.
[[noreturn]] void invalidParameter(OxmObject* self) { self->toplevel()->throwArgumentError(kInvalidParameter); }

} // namespace

// Passes the pending exception to the player core as an uncaught one instead of rethrowing it, so
// the caller goes on and has to return a fallback value itself.
void reportUncaughtEngineError(OxmObject* self)
{
    auto* top = static_cast<PlayerToplevel*>(self->toplevel());
    PlayerOxmCore* core = top->playerCore();
    core->handleUncaughtExceptionIn(core->errors().pendingException(), top);
}

// The paragraph and the soft-hyphen context are not traced by the collector, so they have to be
// freed by hand here.
TextBlockObject::~TextBlockObject()
{
    releaseLineCreationData();
    m_userData = kUndefinedAtom;
}

// A new field that refers to a collected object has to be marked here as well. m_paragraph and
// m_softHyphens are left out because releaseLineCreationData frees them explicitly.
bool TextBlockObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_baselineFontDescription);
    gc->markPointer(m_content);
    gc->markPointer(m_firstInvalidLine);
    gc->markPointer(m_firstLine);
    gc->markPointer(m_lastLine);
    gc->markPointer(m_textJustifier);
    gc->markPointer(m_tabStops);
    gc->markPointer(m_creationResult);
    gc->markPointer(m_lastCreated);
    gc->markAtom(m_userData);
    return false;
}

// ---- Settings ----

void TextBlockObject::set_baselineFontDescription(FontDescriptionObject* value)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_baselineFontDescription, value);
}

void TextBlockObject::set_baselineFontSize(double value)
{
    if (value < 0)
        invalidParameter(this);
    m_baselineFontSize = value;
}

String* TextBlockObject::get_baselineZero() { return wordOf(this, kDominantBaselineWords, m_baselineZero); }

// The field keeps the table's value for the word, and the getter looks the word up again from the
// same table.
void TextBlockObject::set_baselineZero(String* value)
{
    m_baselineZero = valueOf(this, kDominantBaselineWords, "baselineZero", value);
}

void TextBlockObject::set_bidiLevel(int32_t value)
{
    if (value < 0)
        invalidParameter(this);
    m_bidiLevel = value;
    invalidateAll();
}

// Null is accepted and leaves the block without content, which makes contentLength 0. An element
// that already sits in a group is refused.
void TextBlockObject::set_content(ContentElementObject* value)
{
    if (value) {
        const bool kind = dynamic_cast<TextElementObject*>(value) || dynamic_cast<GroupElementObject*>(value)
                          || dynamic_cast<GraphicElementObject*>(value);
        if (!kind || value->group())
            invalidParameter(this);
    }
    // Detaching comes before attaching so that setting the same element again ends with it
    // attached; the other order would clear its block.
    if (m_content)
        m_content->setTextBlock(nullptr);
    KKgc::GC::writeBarrierRC(gc(), this, &m_content, value);
    if (value)
        value->setTextBlock(this);
    invalidateAll();
}

TextLineObject* TextBlockObject::get_firstInvalidLine()
{
    // The scan runs only when the cached answer is stale. Anything but Valid stops it, so a
    // PossiblyInvalid line counts too, and the result is null when every line is Valid.
    if (m_firstInvalidStale) {
        m_firstInvalidStale = false;
        TextLineObject* found = nullptr;
        for (TextLineObject* line = m_firstLine; line && !found; line = line->get_nextLine())
            if (line->validity() != LineValidity::Valid)
                found = line;
        KKgc::GC::writeBarrierRC(gc(), this, &m_firstInvalidLine, found);
    }
    return m_firstInvalidLine;
}

String* TextBlockObject::get_lineRotation() { return wordOf(this, kElementRotationWords, m_lineRotation); }

void TextBlockObject::set_lineRotation(String* value)
{
    m_lineRotation = valueOf(this, kElementRotationWords, "lineRotation", value);
    invalidateAll();
}

void TextBlockObject::set_userData(Atom value) { OxmCore::atomWriteBarrier(gc(), this, &m_userData, value); }

// Null gets its own error, ahead of the check that admits just the two justifier kinds.
void TextBlockObject::setTextJustifier(TextJustifierObject* value)
{
    if (!value)
        toplevel()->throwNullArgumentError("textJustifier");
    if (!dynamic_cast<SpaceJustifierObject*>(value) && !dynamic_cast<EastAsianJustifierObject*>(value))
        invalidParameter(this);
    KKgc::GC::writeBarrierRC(gc(), this, &m_textJustifier, value);
    invalidateAll();
}

// Null removes the tab stops. Otherwise each entry must be a tab stop and positions may not fall:
// 10, 10, 30 passes, 10, 5 fails at the second entry, and -1 fails at once because the comparison
// starts from 0. The whole vector is checked before it is stored.
void TextBlockObject::setTabStops(OxmObject* value)
{
    if (value) {
        ObjectVectorObject* stops = ObjectVectorObject::fromAtom(value->atom());
        if (!stops)
            invalidParameter(this);
        double previous = 0;
        for (uint32_t i = 0; i < stops->length(); ++i) {
            const Atom entry = stops->getAt(i);
            auto* stop = isObjectAtom(entry) ? dynamic_cast<TabStopObject*>(atomPointer<OxmObject>(entry)) : nullptr;
            // NaN fails the comparison as well.
            if (!stop || !(stop->position() >= previous))
                invalidParameter(this);
            previous = stop->position();
        }
    }
    KKgc::GC::writeBarrierRC(gc(), this, &m_tabStops, value);
    invalidateAll();
}

void TextBlockObject::setCreationResult(const char* word)
{
    String* text = word ? constantText(this, word) : nullptr;
    KKgc::GC::writeBarrierRC(gc(), this, &m_creationResult, text);
}

// ---- The line list ----

int32_t TextBlockObject::contentLength() { return m_content ? m_content->rawTextLength() : 0; }

// Finds the line by adding up line lengths until the sum passes the index. With lines of 5 and 3
// characters, index 4 gives the first line (5 > 4) and index 5 the second (8 > 5). Without content
// the result is null, whatever the index.
TextLineObject* TextBlockObject::lineAtIndex(int32_t index, bool quiet)
{
    if (!m_content)
        return nullptr;
    if (index < 0 || index >= contentLength()) {
        if (quiet)
            return nullptr;
        toplevel()->throwRangeError(kIndexOutOfBounds);
    }
    // 64 bits, so that adding 32-bit line lengths cannot overflow.
    int64_t sum = 0;
    for (TextLineObject* line = m_firstLine; line; line = line->get_nextLine()) {
        sum += line->get_rawTextLength();
        if (sum > index)
            return line;
    }
    // The index lies in the content but beyond the lines created so far: quiet callers get null,
    // others the last line.
    return quiet ? nullptr : m_lastLine;
}

TextLineObject* TextBlockObject::getTextLineAtCharIndex(int32_t charIndex) { return lineAtIndex(charIndex, false); }

// Marking runs on to the end of the list, not just to the last line given. For four Valid lines A
// to D and the range B to C, an unchanged content makes B and C Invalid and D PossiblyInvalid; a
// changed one makes all four Invalid. If either end is null no line is marked, but the steps after
// the loop still run.
void TextBlockObject::invalidateLines(TextLineObject* first, TextLineObject* last, bool contentChanged)
{
    if (first && last) {
        TextLineObject* line = first;
        // Changed text can also move the break that ends the line before, so marking starts one
        // line earlier.
        if (contentChanged && first->get_previousLine())
            line = first->get_previousLine();
        bool pastLast = false;
        for (; line; line = line->get_nextLine()) {
            const LineValidity v = line->validity();
            if (v == LineValidity::Static)
                continue;
            if (contentChanged || !pastLast)
                line->setValidity(LineValidity::Invalid, false);
            else
                line->setValidity(v == LineValidity::Invalid ? LineValidity::Invalid : LineValidity::PossiblyInvalid,
                                  false);
            if (line == last)
                pastLast = true;
        }
    }
    firstInvalidLineChanged();
    if (contentChanged) {
        // The content is no longer what the paragraph was built from.
        releaseLineCreationData();
        setCreationResult(nullptr);
    }
}

// The end is inclusive: begin 4 and length 3 reach index 6, and length 0 uses the line at begin
// for both ends. An end that no line covers falls back to the last line.
void TextBlockObject::invalidateRange(int32_t begin, int32_t length, bool contentChanged)
{
    TextLineObject* first = lineAtIndex(begin, true);
    TextLineObject* last = lineAtIndex(length > 0 ? begin + length - 1 : begin, true);
    invalidateLines(first, last ? last : m_lastLine, contentChanged);
}

void TextBlockObject::invalidateFrom(int32_t begin)
{
    invalidateLines(lineAtIndex(begin, true), m_lastLine, true);
}

// Joins two neighbours, where null stands for an end of the list: a null a makes b the first line,
// a null b makes a the last, and two nulls empty the list.
void TextBlockObject::linkLines(TextLineObject* a, TextLineObject* b)
{
    if (a)
        a->setNext(b);
    if (b)
        b->setPrevious(a);
    if (!a)
        KKgc::GC::writeBarrierRC(gc(), this, &m_firstLine, b);
    if (!b)
        KKgc::GC::writeBarrierRC(gc(), this, &m_lastLine, a);
}

void TextBlockObject::release(TextLineObject* first, TextLineObject* last, bool quiet)
{
    if (!first || !last) {
        if (quiet)
            return;
        toplevel()->throwNullArgumentError(first ? "lastLine" : "firstLine");
    }
    // Walking the list proves that both lines belong to this block and gives their order; -1 means
    // not found.
    int64_t firstAt = -1, lastAt = -1, at = 0;
    for (TextLineObject* line = m_firstLine; line; line = line->get_nextLine(), ++at) {
        if (line == first)
            firstAt = at;
        if (line == last)
            lastAt = at;
    }
    if (firstAt < 0 || lastAt < 0) {
        if (quiet)
            return;
        invalidParameter(this);
    }
    // The two ends may come in either order.
    if (lastAt < firstAt)
        std::swap(first, last);
    // The outer neighbours have to be read before the loop below clears the links.
    TextLineObject* before = first->get_previousLine();
    TextLineObject* after = last->get_nextLine();
    // Runs past the released range to the end of the list, since the lines that follow lose their
    // predecessor. It needs the links still intact.
    for (TextLineObject* line = first; line; line = line->get_nextLine())
        if (line->validity() != LineValidity::Static)
            line->setValidity(LineValidity::Invalid, false);
    for (TextLineObject* line = first; line;) {
        // Read first, because setLinks clears the link the loop follows.
        TextLineObject* next = line->get_nextLine();
        line->setBlock(nullptr);
        line->setLinks(nullptr, nullptr);
        if (line == last)
            break;
        line = next;
    }
    linkLines(before, after);
    firstInvalidLineChanged();
}

// Takes ownership of the buffer. The comparison keeps a buffer that is set again from being
// destroyed while still in use.
void TextBlockObject::setParagraph(textlayout::GlyphBuffer* paragraph)
{
    if (m_paragraph != paragraph)
        textlayout::GlyphBuffer::destroy(m_paragraph);
    m_paragraph = paragraph;
}

// Pointers are cleared after freeing, so a later call, such as the destructor's, does not free
// them twice. The None state makes the next boundary query build again.
void TextBlockObject::releaseLineCreationData()
{
    textlayout::GlyphBuffer::destroy(m_paragraph);
    m_paragraph = nullptr;
    destroySoftHyphenContext(m_softHyphens);
    m_softHyphens = nullptr;
    m_surrogates = false;
    m_state = ParagraphState::None;
    m_fonts.clear();
}

// ---- Boundaries ----

bool TextBlockObject::ensureBuiltForQuery()
{
    uint8_t holder = 0;
    // buildParagraph needs the engine lock, which is released by hand on both paths.
    textEngineLock().acquire(holder, false);
    ExceptionFrame frame(core());
    try {
        buildParagraph(this);
        textEngineLock().release(holder);
        return true;
    } catch (const ScriptException&) {
        frame.beginCatch();
        // Released before the error is reported, so that the handler does not run with the engine
        // lock held.
        textEngineLock().release(holder);
        // A half-built paragraph is never read: the state stays "nothing built".
        m_state = ParagraphState::None;
        reportUncaughtEngineError(this);
        return false;
    }
}

// Checks come in a fixed order: index range, then the line's validity, then the paragraph. Without
// content every index is out of range; without a line the validity check is skipped.
int32_t TextBlockObject::boundary(int32_t index, bool next, bool word)
{
    if (index < 0 || index >= contentLength())
        toplevel()->throwRangeError(kIndexOutOfBounds);
    TextLineObject* line = lineAtIndex(index, false);
    if (line && line->validity() != LineValidity::Valid)
        toplevel()->throwIllegalOperationError(kTextLineInvalid);
    // The failure has already been reported, so -1 is returned here rather than a second error
    // raised.
    if (m_state == ParagraphState::None && !ensureBuiltForQuery())
        return -1;
    int32_t found = -1;
    {
        // The inner scope gives the lock back before the error below can be thrown.
        TextEngineLockHolder held;
        found = next ? m_paragraph->nextBoundary(index, word) : m_paragraph->previousBoundary(index, word);
    }
    if (found < 0)
        toplevel()->throwArgumentError(kIndexOutOfBounds);
    return found;
}

} // namespace coreplayer
