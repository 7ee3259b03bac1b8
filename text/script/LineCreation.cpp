// Text line creation: DoCreateTextLine makes the block's paragraph ready,
// breaks the next line with the composer, builds or reuses a TextLine for
// it, links it into the block's list and keeps the later lines' validity
// consistent. All of it runs with the engine lock held; nothing inside
// draws. A script error inside is reported as uncaught and the call gives
// null with the lock free.

#include "text/script/LineNatives.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/hooks/TextFields.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/compose/LineComposition.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/script/ContentNatives.h"
#include "text/script/EngineNatives.h"
#include "text/script/Paragraph.h"
#include "text/script/host/ResultCodes.h"
#include "text/script/host/TabStopPlacement.h"
#include "text/script/host/TextEngineLock.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstdio>
#include <string>
#include <vector>

namespace coreplayer {

using namespace qorex;
using namespace textengine;
using textlayout::GlyphBuffer;

void reportUncaughtEngineError(OxmObject* self);

namespace {

// The block's tab stops for the composer, from the line's offset.
struct BlockTabs {
    // The provider holds a pointer to this object, so a BlockTabs must stay where it was built and
    // outlive the composeLine call that uses it.
    textlayout::TabStopProvider provider;
    std::vector<TabStopEntry> entries;
    std::vector<std::u16string> tokens;   // each entry's decimal token
    double lineOffset = 0;

    BlockTabs(OxmObject* stops, double offset) : lineOffset(offset)
    {
        // Null stops, or an object that is not an object vector, leave the entry list empty.
        if (ObjectVectorObject* vector = stops ? ObjectVectorObject::fromAtom(stops->atom()) : nullptr)
            for (uint32_t i = 0; i < vector->length(); ++i) {
                const Atom entry = vector->getAt(i);
                auto* stop = isObjectAtom(entry) ? dynamic_cast<TabStopObject*>(atomPointer<OxmObject>(entry)) : nullptr;
                TabStopEntry e;
                // An element that is not a tab stop is kept as an absent entry instead of being
                // skipped, so positions here match those of the script's vector.
                e.present = stop != nullptr;
                std::u16string token;
                if (stop) {
                    e.alignment = stop->alignment();
                    e.position = stop->position();
                    if (String* t = stop->decimalAlignmentToken()) {
                        StringUtf16Copy units(t);
                        token.assign(units.data(), size_t(units.length()));
                    }
                }
                // Both lists grow together, even for an empty token, because stopIndex from the
                // answer is used to index tokens.
                entries.push_back(e);
                tokens.push_back(token);
            }
        provider.user = this;
        // The callback captures nothing and so can be a plain function pointer; its state comes
        // back through user.
        provider.nextTabStop = [](textlayout::TabStopProvider* p, textlayout::Fixed11 current, textlayout::TabStop* out) {
            auto* self = static_cast<BlockTabs*>(p->user);
            const TabStopAnswer answer = nextTabStop(current, self->lineOffset, self->entries.data(), self->entries.size());
            out->position = answer.position;
            out->kind = textlayout::TabKind(answer.kind);
            out->decimalToken = nullptr;
            out->tokenLength = 0;
            // A negative index means that no entry of the list supplied the stop, and the token
            // stays null. Otherwise the pointer refers into tokens and is good only while this
            // object lives.
            if (answer.stopIndex >= 0) {
                const std::u16string& token = self->tokens[size_t(answer.stopIndex)];
                out->decimalToken = token.data();
                out->tokenLength = int32_t(token.size());
            }
            return true;
        };
        provider.minimumTabFlag = [](textlayout::TabStopProvider*) { return false; };
    }
};

// Whether the content's raw text has the token at a text index.
struct ContentMatcher {
    textlayout::DecimalTokenMatcher matcher;
    std::u16string text;

    explicit ContentMatcher(ContentElementObject* content)
    {
        if (String* raw = content ? content->get_rawText() : nullptr) {
            StringUtf16Copy units(raw);
            text.assign(units.data(), size_t(units.length()));
        }
        matcher.user = this;
        matcher.isTokenAt = [](textlayout::DecimalTokenMatcher* m, uint32_t offset, const void* token, int32_t length) {
            const std::u16string& text = static_cast<ContentMatcher*>(m->user)->text;
            const auto* units = static_cast<const char16_t*>(token);
            // The sum is taken in 64 bits so that a large offset cannot wrap: 0xFFFFFFFF + 1 stays
            // above the text size instead of becoming 0. An empty token never matches.
            if (length <= 0 || uint64_t(offset) + uint64_t(length) > text.size())
                return false;
            return text.compare(offset, size_t(length), units, size_t(length)) == 0;
        };
    }
};

// Converts an entry position in the paragraph buffer to an offset in the source text. The two must
// not be mixed: lines are broken by entry, but linked and measured by text offset.
int32_t sourceIndex(const GlyphBuffer* buffer, int32_t position)
{
    return int32_t(GlyphBuffer::textOffset(buffer->positionWord0(position)));
}

// Adds the raw lengths of the lines before this one, leaving out its own. With lines of 10 and 12
// in front the result is 22; a null line gives 0.
int32_t lengthBefore(TextLineObject* line)
{
    int64_t sum = 0;
    for (TextLineObject* l = line ? line->get_previousLine() : nullptr; l; l = l->get_previousLine())
        sum += l->get_rawTextLength();
    return int32_t(sum);
}

} // namespace

struct LineCreation {
    TextBlockObject* block;
    double width;
    double lineOffset;
    bool fitOne;
    // Owned by this object. The destructor also runs when a script error unwinds run(), so the
    // record is freed before the handler in DoCreateTextLine gives up the lock.
    textlayout::LineJustifier* justifier = nullptr;

    ~LineCreation() { textlayout::LineJustifier::destroy(justifier); }

    void raise(uint32_t code) { raiseResultCodeError(code, block->toplevel()); }

    // Breaks one line from 'start'; the line-end facts in 'out'.
    textlayout::LineResult breakLine(int32_t start, double lineWidth, bool fit, bool* replaced)
    {
        GlyphBuffer* buffer = block->paragraph();
        BlockTabs tabs(block->m_tabStops, lineOffset);
        ContentMatcher matcher(block->m_content);
        const int32_t before = buffer->count();
        textlayout::LineResult result;
        // Preset to the start, so that a composer that places nothing leaves an end that run()
        // reads as insufficient width.
        result.lineEnd = start;
        buffer->composeLine(start, buffer->count(), engineUnits(lineWidth), fit, justifier, &tabs.provider,
                            &matcher.matcher, hyphenationOf(block->softHyphens()), &result);
        // An error leaves here before replaced is written. On success, a changed entry count is
        // what marks the line as having replaced part of the paragraph.
        raise(buffer->error());
        *replaced = buffer->count() != before;
        return result;
    }

    TextLineObject* run(TextLineObject* previousLine, TextLineObject* oldLine);
};

TextLineObject* LineCreation::run(TextLineObject* previousLine, TextLineObject* oldLine)
{
    // The justifier's engine record, and the paragraph ready for breaking.
    uint32_t error = 0;
    justifier = engineJustifier(block->m_textJustifier, &error);
    // A missing justifier without an error code is treated as lack of memory; code 0 means there
    // is nothing to raise.
    raise(error ? error : justifier ? 0 : textlayout::kComposeNoMemory);
    // The state is read again for the second test, so a paragraph that has just been built goes on
    // to shaping in the same call. One already shaped skips both steps.
    if (block->state() == ParagraphState::None)
        buildParagraph(block);
    if (block->state() == ParagraphState::Built)
        shapeParagraph(block, justifier);
    GlyphBuffer* buffer = block->paragraph();
    raise(buffer->error());
    const bool vertical = block->lineRotation() == 1 || block->lineRotation() == 3;

    // A reused line with nothing to hold becomes an empty invalid line.
    if (oldLine && ((!fitOne && width == 0) || !block->m_content)) {
        int32_t metrics[8];
        lineBaselineMetrics(block, 0, 0, vertical, metrics);
        TextLineObject::Setup s;
        s.block = block;
        s.width = width;
        s.metrics = metrics;
        s.fitOne = fitOne;
        s.reused = true;
        oldLine->setUp(s);
        oldLine->setValidity(LineValidity::Invalid, false);
        if (width == 0)
            block->setCreationResult("insufficientWidth");
        return nullptr;
    }

    // Lines follow on by entry: the new one starts at the end entry of previousLine, or at 0 when
    // there is none.
    const int32_t start = previousLine ? previousLine->endEntry() : 0;
    if (start >= buffer->count()) {
        block->setCreationResult("complete");
        return nullptr;
    }

    // Replay: the lines made after the last created one up to previousLine
    // are broken again where needed, so that the paragraph's replacements
    // are those previousLine saw.
    TextLineObject* last = block->m_lastCreated;
    // Replay is needed only when previousLine lies further on in the same block than the line
    // created last.
    if (last && previousLine && last != previousLine && last->get_textBlock() == block
        && previousLine->get_textBlockBeginIndex() > last->get_textBlockBeginIndex()) {
        bool brokeAgain = false;
        for (TextLineObject* line = last->get_nextLine(); line && line->validity() == LineValidity::Valid;
             line = line->get_nextLine()) {
            if (line->replayFlag() || brokeAgain) {
                bool replaced = false;
                const int32_t from = line->get_previousLine() ? line->get_previousLine()->endEntry() : 0;
                breakLine(from, line->get_specifiedWidth(), line->fitOne(), &replaced);
                brokeAgain = true;
            }
            if (line == previousLine)
                break;
        }
    }

    bool replaced = false;
    const textlayout::LineResult result = breakLine(start, width, fitOne, &replaced);
    buffer = block->paragraph();
    // An end that has not moved past the start would make a line with no entries, so nothing is
    // linked and the block's list stays as it was.
    if (result.lineEnd <= start) {
        block->setCreationResult("insufficientWidth");
        return nullptr;
    }
    const int32_t endEntry = result.lineEnd;
    int32_t metrics[8];
    lineBaselineMetrics(block, start, endEntry, vertical, metrics);
    const int32_t begin = sourceIndex(buffer, start);
    const int32_t visibleEnd = sourceIndex(buffer, result.contentEnd);
    const int32_t end = sourceIndex(buffer, endEntry);

    // The neighbours, and the lines the new one overlaps.
    TextLineObject* next = block->lineAtIndex(end, true);
    // The reused line cannot be its own follower.
    if (next == oldLine)
        next = nullptr;
    // After an edit the old lines' ranges no longer match the paragraph:
    // the line holding the end may be previousLine or one before it, which
    // can never follow the new line (linking it would close a ring).
    for (TextLineObject* l = previousLine; l && next; l = l->get_previousLine())
        if (l == next)
            next = nullptr;
    // Measured while the old links still stand; the relinking below changes the chain that this
    // sum walks.
    const int32_t oldBefore = next ? lengthBefore(next) : 0;
    block->invalidateRange(begin, end - begin, false);

    TextLineObject* line = oldLine ? oldLine : TextLineObject::create(block);
    // References stored in the block go through the collector's write barrier, because a plain
    // assignment would bypass its reference counting.
    KKgc::GC::writeBarrierRC(block->gc(), block, &block->m_lastCreated, line);
    // Cuts out lines that the new one replaces. In a list A, B, C with A as previousLine and C as
    // next, B loses its previous link here and its next link in the following step.
    if (previousLine && previousLine->get_nextLine() && previousLine->get_nextLine() != next)
        previousLine->get_nextLine()->setPrevious(nullptr);
    if (next && next->get_previousLine() && next->get_previousLine() != previousLine)
        next->get_previousLine()->setNext(nullptr);

    TextLineObject::Setup s;
    s.block = block;
    s.previous = previousLine;
    s.next = next;
    // From here the setup mixes two kinds of index: begin, visibleEnd and end are text offsets,
    // while startEntry and the ends in lineBreak are buffer entries.
    s.width = width;
    s.startEntry = start;
    s.begin = begin;
    s.visibleEnd = visibleEnd;
    s.end = end;
    s.metrics = metrics;
    s.lineBreak.visibleEnd = result.contentEnd;
    s.lineBreak.end = endEntry;
    s.lineBreak.unjustifiedWidth = result.naturalWidth;
    s.lineBreak.textWidth = result.justifiedWidth;
    s.lineBreak.hasTabs = result.tabPending || buffer->flag(start, textlayout::GlyphFlag::JustificationClass) == 1;
    // Looks for a tab among the line's own entries and stops at the first one found.
    for (int32_t i = start; i < endEntry && !s.lineBreak.hasTabs; ++i)
        s.lineBreak.hasTabs = buffer->flag(i, textlayout::GlyphFlag::JustificationClass) == textlayout::kClassTab;
    s.lineBreak.replay = replaced;
    s.fitOne = fitOne;
    s.reused = oldLine != nullptr;
    line->setUp(s);

    if (!previousLine)
        KKgc::GC::writeBarrierRC(block->gc(), block, &block->m_firstLine, line);
    if (next) {
        // Has to follow setUp, which gives the line the length and links read here. The sum is the
        // text offset at which the following line now begins.
        const int32_t newBefore = lengthBefore(line) + line->get_rawTextLength();
        bool allValid = true;
        for (TextLineObject* l = line; l && allValid; l = l->get_previousLine())
            allValid = l->validity() == LineValidity::Valid;
        // The followers still fit only if the new line ends exactly where next used to begin and
        // the whole chain back to the first line is valid. Marking stops at the first line that is
        // not possibly invalid.
        if (newBefore == oldBefore && allValid) {
            for (TextLineObject* l = next; l && l->validity() == LineValidity::PossiblyInvalid; l = l->get_nextLine())
                l->setValidity(LineValidity::Valid, false);
        } else if (newBefore != oldBefore) {
            // The following line keeps its end: it now begins where this one ends.
            next->setRawTextLength(oldBefore + next->get_rawTextLength() - newBefore);
        }
    } else {
        KKgc::GC::writeBarrierRC(block->gc(), block, &block->m_lastLine, line);
    }
    block->firstInvalidLineChanged();
    // The bounds test comes first because endEntry may equal the entry count, where there is no
    // position to read. A line that ends where breaking is prohibited was forced, and the script
    // is told so.
    const bool emergency = endEntry < buffer->count()
                           && buffer->positionFlag(endEntry, textlayout::PositionFlag::BreakKind) == textlayout::kBreakProhibited;
    block->setCreationResult(emergency ? "emergency" : "success");
    return line;
}

// With the player's text trace on, one line per call: the line made
// (begin, length, width) or none, and the creation result.
void TextBlockObject::traceLine(TextLineObject* made, double width)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    CorePlayer* player = corePlayerOf(top->playerCore());
    TextFields* trace = player ? textFieldsOf(*player) : nullptr;
    if (!trace || !trace->tracesText())
        return;
    StringUtf8Copy result(m_creationResult);
    const std::string word = m_creationResult ? std::string(result.data(), size_t(result.length())) : "null";
    char text[160];
    // A made line reports its measured text width; without one, the requested width is printed.
    // Text longer than the buffer is cut off by snprintf.
    if (made)
        std::snprintf(text, sizeof text, "textline: begin=%d length=%d width=%.4g result=%s",
                      int(made->get_textBlockBeginIndex()), int(made->get_rawTextLength()), made->get_textWidth(),
                      word.c_str());
    else
        std::snprintf(text, sizeof text, "textline: none width=%.4g result=%s", width, word.c_str());
    trace->traceTextLine(text);
}

TextLineObject* TextBlockObject::DoCreateTextLine(TextLineObject* previousLine, double width, double lineOffset,
                                                  bool fitSomething, TextLineObject* reuseLine)
{
    // Takes the reused line out of its current block, which may differ from this one, before a new
    // place is found for it.
    if (reuseLine && reuseLine->get_textBlock())
        reuseLine->get_textBlock()->release(reuseLine, reuseLine, true);
    uint8_t holder = 0;
    textEngineLock().acquire(holder, false);
    ExceptionFrame frame(core());
    try {
        TextLineObject* made = nullptr;
        {
            // The inner scope ends the creation, and with it the justifier record, while the lock
            // is still held.
            LineCreation creation{this, width, lineOffset, fitSomething};
            made = creation.run(previousLine, reuseLine);
        }
        // Released before tracing, so the trace output is not written under the engine lock.
        textEngineLock().release(holder);
        traceLine(made, width);
        return made;
    } catch (const ScriptException&) {
        frame.beginCatch();
        textEngineLock().release(holder);
        // A shaped paragraph is kept for the next call. One that failed earlier goes back to None,
        // so that it is built again from the start rather than continued half done.
        m_state = m_state == ParagraphState::Shaped ? ParagraphState::Shaped : ParagraphState::None;
        // Reported only after the lock is free and the state is settled.
        reportUncaughtEngineError(this);
        return nullptr;
    }
}

} // namespace coreplayer
