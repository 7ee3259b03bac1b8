// Paragraph building: a block's content tree as a GlyphBuffer, its
// baseline metrics, the engine justifiers of the script justifiers and the
// soft-hyphen context.

#include "text/script/Paragraph.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/compose/LineComposition.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/shape/Shaping.h"
#include "text/script/ContentNatives.h"
#include "text/script/EngineNatives.h"
#include "text/script/FontMetricsQuery.h"
#include "text/script/LineNatives.h"
#include "text/script/host/ResultCodes.h"
#include "text/script/host/TextEngineContext.h"
#include "base/Saturating.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace coreplayer::textengine {

using textlayout::Fixed11;
using textlayout::GlyphBuffer;
using textlayout::GlyphFlag;
using textlayout::PositionFlag;
using textlayout::ShapingFlag;

void baselineMetricsOf(TextBlockObject* block, const GlyphBuffer* buffer, int32_t start, int32_t end, bool vertical,
                       int32_t out[8]);

namespace {

constexpr char16_t kSoftHyphen = 0x00AD;
// The one buffer entry that stands for a graphic; a Unicode noncharacter, not meant for text
// interchange.
constexpr char16_t kGraphicCharacter = 0xFDEF;
constexpr int32_t kUseDominantBaseline = 6;

// Per-entry case modes of the typographic cases "default", "title",
// "caps", "smallCaps" (the shaping stage's numbering: 4 chooses small
// capitals); the other three are range transforms 1 to 3.
constexpr uint32_t kEntryCaseModes[] = {0, 1, 2, 4};

// Turns pixels into parts of the font size: tracking of 2 at size 16 is 0.125. The size must not
// be zero, which layoutSize() sees to.
Fixed11 emFactor(double value, double size) { return engineUnits(value / size); }

// A format size of 0 counts as 12, which also keeps emFactor() from dividing by zero.
double layoutSize(const ElementFormatObject* format)
{
    return format->fontSize() == 0 ? 12.0 : format->fontSize();
}

// Zero makes applyBoundary() leave the position's break kind as it is.
uint32_t breakKindOf(int32_t breakOpportunity)
{
    switch (breakOpportunity) {
    case 1:   // none
        return textlayout::kBreakProhibited;
    case 2:   // any
    case 3:   // all
        return textlayout::kBreakAllowedHere;
    default:  // auto: the line-break classes decide
        return 0;
    }
}

// The break, ligature and kerning settings of a format at position p.
void applyBoundary(GlyphBuffer* buffer, int32_t p, const ElementFormatObject* format)
{
    // Position p lies before entry p, so a buffer has one more position than entries, and the last
    // one takes the closing format.
    if (!format)
        return;
    if (uint32_t kind = breakKindOf(format->breakOpportunity()))
        buffer->setPositionFlag(p, PositionFlag::BreakKind, kind);
    buffer->setPositionFlag(p, PositionFlag::Ligatures, uint32_t(format->ligatureLevel()) & 15);
    buffer->setPositionFlag(p, PositionFlag::Kerning, uint32_t(format->kerning()) & 3);
}

// The identities of the formats a build used, in order of first use.
struct FormatIdentities {
    std::vector<const ElementFormatObject*> seen;
    // Gives numbers from 1 up by object, not by content: formats A, B, A give 1, 2, 1, while an
    // equal copy of A gets a number of its own.
    uint64_t of(const ElementFormatObject* format)
    {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] == format)
                return i + 1;
        seen.push_back(format);
        return seen.size();
    }
};

// Appends a content tree to a glyph buffer, element by element in text order. The same code builds
// a block's paragraph and the hyphenated copy of one word; the range fields and markMirrors set
// the two apart. It throws on failure and does not own the buffer, so whoever creates it has to
// keep or destroy it.
struct Builder {
    TextBlockObject* block;
    GlyphBuffer* buffer;
    qorex::Toplevel* top;
    FormatIdentities identities;
    // The last text or graphic that added entries; appendBoundaryOfFirst() needs it to settle the
    // position between two neighbours.
    ContentElementObject* lastAppended = nullptr;
    // A hyphenated copy: only text indices [rangeStart, rangeEnd), with a
    // hyphen in place of the soft hyphen at hyphenAt.
    int32_t rangeStart = 0;
    int32_t rangeEnd = INT32_MAX;
    int32_t hyphenAt = -1;
    bool markMirrors = true;

    // A code that raiseResultCodeError() does not throw for still ends in the general layout
    // error, so callers can count on not coming back.
    [[noreturn]] void fail(uint32_t code)
    {
        raiseResultCodeError(code ? code : textlayout::errors::kSegmentArguments, top);
        top->throwError(kTextLayoutFailed);
    }
    // Buffer calls record an error instead of throwing; this turns it into a script error after a
    // group of calls.
    void check()
    {
        if (buffer->error())
            fail(buffer->error());
    }

    void applyFormat(ContentElementObject* element, ElementFormatObject* format, int32_t first, int32_t end, bool graphic);
    void appendBoundaryOfFirst(ContentElementObject* element, int32_t first);
    void append(ContentElementObject* element, int32_t depth);
    void appendText(TextElementObject* text);
    void appendGraphic(GraphicElementObject* graphic);
    void nestRotated(ContentElementObject* element, int32_t first);
};

// Writes one format over the entries [first, end). A graphic takes size, tracking, baselines and
// client data, but none of the settings that choose or shape font glyphs.
void Builder::applyFormat(ContentElementObject*, ElementFormatObject* format, int32_t first, int32_t end, bool graphic)
{
    uint32_t error = 0;
    FontDescriptionObject* description = format->fontDescription();
    fontengine::FontFace* face = faceForDescription(description, &error);
    if (!face)
        fail(error);
    block->retainedFonts().retainFontCharacter(face);
    const double size = layoutSize(format);
    const Fixed11 engineSize = engineUnits(size);
    const uint8_t dominant = uint8_t(format->dominantBaseline());
    const uint8_t alignment = format->alignmentBaseline() == kUseDominantBaseline ? dominant
                                                                                  : uint8_t(format->alignmentBaseline());
    const Fixed11 shift = -engineUnits(format->get_baselineShift());
    const Fixed11 leading = emFactor(format->get_trackingLeft(), size);
    const Fixed11 trailing = emFactor(format->get_trackingRight(), size);
    const int32_t alpha = base::saturatingCast<int32_t>(format->get_alpha() * 255);
    // Six words go with each entry: the format's number, rendering mode with hinting one byte up,
    // bold, italic, and colour with alpha in the top byte, so that opaque red is 0xFFFF0000; the
    // last starts as zero. A missing description gives zeros for the font words.
    const uint32_t words[6] = {
        uint32_t(identities.of(format)),
        description ? uint32_t(description->renderingMode()) | uint32_t(description->cffHinting()) << 8 : 0u,
        description && description->bold() ? 1u : 0u,
        description && description->italic() ? 1u : 0u, (format->get_color() & 0xFFFFFF) | uint32_t(alpha) << 24, 0,
    };
    qorex::StringUtf8Copy localeName(format->locale());
    const fontengine::LocaleEntry* locale =
        fontengine::LocaleTable::fromString(localeName.data(), size_t(std::max(localeName.length(), int32_t(0))));
    for (int32_t i = first; i < end; ++i) {
        buffer->setVerticalShiftAndBaselines(i, shift, alignment, dominant);
        buffer->setTracking(i, leading, trailing);
        buffer->setSize(i, engineSize);
        std::memcpy(buffer->clientData(i), words, sizeof words);
        if (graphic)
            continue;
        buffer->setFace(i, face);
        buffer->setLocale(i, locale);
        buffer->setShaping(i, ShapingFlag::DigitCase, uint32_t(format->digitCase()));
        buffer->setShaping(i, ShapingFlag::DigitWidth, uint32_t(format->digitWidth()));
        buffer->setFlag(i, GlyphFlag::Rotation, uint32_t(format->textRotation()));
        const int32_t typographicCase = format->typographicCase();
        if (typographicCase >= 0 && typographicCase < 4)
            buffer->setShaping(i, ShapingFlag::CaseMode, kEntryCaseModes[typographicCase]);
    }
    check();
    const int32_t typographicCase = format->typographicCase();
    // These work on the range as a whole, after faces and locales are set; case 4 becomes
    // transform 1 and case 6 transform 3.
    if (!graphic && typographicCase >= 4 && typographicCase <= 6)
        buffer->applyCaseTransform(first, end, typographicCase - 3);
    check();
}

// The element's own settings at every inner position; the first position
// takes the nearest group holding this and the previous element (its
// format, else the previous element's), the paragraph's first its own.
void Builder::appendBoundaryOfFirst(ContentElementObject* element, int32_t first)
{
    ElementFormatObject* own = element->get_elementFormat();
    // The position after the element's last entry is left out; the next element sets it as its
    // first, or fillParagraph() closes with it.
    for (int32_t p = first + 1; p < buffer->count(); ++p)
        applyBoundary(buffer, p, own);
    const ElementFormatObject* atFirst = own;
    if (lastAppended) {
        atFirst = lastAppended->get_elementFormat();
        std::vector<const GroupElementObject*> earlier;
        for (const GroupElementObject* g = lastAppended->group(); g; g = g->group())
            earlier.push_back(g);
        // Walking outwards, the first group also found around the previous element is the nearest
        // shared one. For texts A and B in a group with format F, the position before B takes F;
        // if the group has none, A's format stays and groups further out are not asked.
        for (GroupElementObject* g = element->group(); g; g = g->group())
            if (std::find(earlier.begin(), earlier.end(), g) != earlier.end()) {
                if (g->get_elementFormat())
                    atFirst = g->get_elementFormat();
                break;
            }
    }
    applyBoundary(buffer, first, atFirst);
}

void Builder::appendText(TextElementObject* text)
{
    qorex::String* raw = text->storedText();
    // Empty text returns before the format is looked at, so it may lack one without an error.
    if (!raw || raw->length() == 0)
        return;
    ElementFormatObject* format = text->get_elementFormat();
    if (!format)
        top->throwIllegalOperationError(kNullElementFormat);
    const int32_t begin = text->get_textBlockBeginIndex();
    qorex::StringUtf16Copy units(raw);
    // Cuts the copy to the asked range: text of 8 units at index 10, asked for [12, 15), gives 2
    // to 5. Outside the range both ends meet and nothing is appended.
    const int32_t from = std::clamp(rangeStart - begin, 0, units.length());
    const int32_t to = std::clamp(rangeEnd - begin, from, units.length());
    if (from >= to)
        return;
    std::u16string copy(units.data() + from, units.data() + to);
    if (hyphenAt >= begin + from && hyphenAt < begin + to)
        copy[size_t(hyphenAt - begin - from)] = u'-';
    const int32_t first = buffer->count();
    // The text index passed on is that of the content, not of the copy, so that the entries can be
    // traced back to their source.
    buffer->appendText(copy.data(), 0, int32_t(copy.size()), fontengine::UnicodeProps::decodeUtf16, begin + from);
    // The low byte of the error is its kind; bad input here is reported as an unpaired surrogate
    // before check() handles the rest.
    if ((buffer->error() & 0xff) == uint32_t(textlayout::LayoutErrorKind::BadInput))
        top->throwError(kUnpairedSurrogate);
    check();
    // A surrogate pair is one entry made of two units, so fewer entries than units means the text
    // holds pairs: 3 units with one pair give 2 entries.
    if (buffer->count() - first < int32_t(copy.size()))
        block->setSurrogates(true);
    applyFormat(text, format, first, buffer->count(), false);
    appendBoundaryOfFirst(text, first);
    if (hyphenAt >= 0) {
        // The hyphen of a hyphenated copy neither breaks nor kerns.
        for (int32_t i = first; i < buffer->count(); ++i)
            if (buffer->code(i) == u'-' && int32_t(textlayout::GlyphBuffer::textOffset(buffer->positionWord0(i))) == hyphenAt) {
                // The text index is compared as well, so a hyphen typed in the text keeps its own
                // settings.
                buffer->setPositionFlag(i, PositionFlag::BreakKind, textlayout::kBreakProhibited);
                buffer->setPositionFlag(i, PositionFlag::Kerning, textlayout::kKerningOff);
            }
    }
    if (!block->softHyphens() && std::find(copy.begin(), copy.end(), kSoftHyphen) != copy.end())
        block->setSoftHyphens(createSoftHyphenContext(block));
    // Last, because it folds the entries into one run, after which their indices no longer hold.
    nestRotated(text, first);
    lastAppended = text;
}

void Builder::appendGraphic(GraphicElementObject* graphic)
{
    // A graphic element without a graphic adds no entry; later entries keep
    // their own text indices.
    if (!graphic->get_graphic())
        return;
    ElementFormatObject* format = graphic->get_elementFormat();
    if (!format)
        top->throwIllegalOperationError(kNullElementFormat);
    const int32_t begin = graphic->get_textBlockBeginIndex();
    if (begin < rangeStart || begin >= rangeEnd)
        return;
    const int32_t first = buffer->count();
    buffer->appendText(&kGraphicCharacter, 0, 1, fontengine::UnicodeProps::decodeUtf16, begin);
    check();
    textlayout::InlineBox box;
    // Boxes grow upwards into negative values, so the top is minus the height.
    box.right = engineUnits(graphic->get_elementWidth());
    box.top = -engineUnits(graphic->get_elementHeight());
    buffer->setInlineBox(first, box);
    check();
    applyFormat(graphic, format, first, first + 1, true);
    // The line's walk finds the graphic's element through its text index.
    const uint32_t graphicIndex = uint32_t(begin) + 1;
    // Has to follow applyFormat(), which copies its words over the start of the client data. The
    // index is stored plus one: a graphic at text index 0 gives 1.
    std::memcpy(buffer->clientData(first) + kGraphicIndexWord * sizeof graphicIndex, &graphicIndex,
                sizeof graphicIndex);
    buffer->setFlag(first, GlyphFlag::Rotation, uint32_t(graphic->rotation()));
    appendBoundaryOfFirst(graphic, first);
    nestRotated(graphic, first);
    lastAppended = graphic;
}

// An element turned from its line: its entries become one nested run with
// the rotation and the baseline metrics of its range.
void Builder::nestRotated(ContentElementObject* element, int32_t first)
{
    const int32_t end = buffer->count();
    if (element->rotation() == 0 || end <= first)
        return;
    int32_t metrics[8] = {};
    // Measured before nesting, while first and end still address the entries.
    baselineMetricsOf(block, buffer, first, end, false, metrics);
    // Graphics widen the run so that their boxes fit.
    for (int32_t i = first; i < end; ++i)
        if (const textlayout::InlineBox* box = buffer->inlineBox(i)) {
            // Metrics count upwards as positive and boxes as negative, hence the minus: a box with
            // top -40 raises metrics[6] to at least 40.
            metrics[6] = std::max(metrics[6], -box->top);
            metrics[7] = std::min(metrics[7], -box->bottom);
        }
    buffer->nestRange(first, end);
    check();
    // After nesting the whole range is the single entry at first, which carries the baselines and
    // the turn.
    buffer->setGroupBaselines(first, metrics);
    buffer->setFlag(first, GlyphFlag::Rotation, uint32_t(element->rotation()));
    check();
}

void Builder::append(ContentElementObject* element, int32_t depth)
{
    if (markMirrors && element->get_eventMirror())
        block->setHasEventMirrors(true);
    if (auto* group = dynamic_cast<GroupElementObject*>(element)) {
        // Deeper content is refused before it can exhaust the native stack.
        if (depth >= kMaxGroupDepth)
            top->throwError(kTextLayoutFailed);
        const int32_t first = buffer->count();
        for (int32_t i = 0, n = group->get_elementCount(); i < n; ++i)
            if (ContentElementObject* child = group->child(uint32_t(i)))
                append(child, depth + 1);
        // Children that are turned have become runs of their own by now, so a turned group wraps
        // runs within a run.
        nestRotated(group, first);
    } else if (auto* text = dynamic_cast<TextElementObject*>(element)) {
        appendText(text);
    } else if (auto* graphic = dynamic_cast<GraphicElementObject*>(element)) {
        appendGraphic(graphic);
    } else {
        top->throwArgumentError(kIncorrectType);
    }
}

// The content appended, boundary settings at the ends, segmentation. The
// soft hyphens allow no break themselves: only hyphenation breaks there.
void fillParagraph(Builder& b, ContentElementObject* content)
{
    // No content gives an empty paragraph, not an error.
    if (content)
        b.append(content, 0);
    GlyphBuffer* buffer = b.buffer;
    const ElementFormatObject* closing = nullptr;
    if (auto* group = dynamic_cast<GroupElementObject*>(content); group && group->get_elementFormat()) {
        closing = group->get_elementFormat();
        // Replaces what the first element set at position 0: the outermost group's format counts
        // at both ends of the paragraph.
        applyBoundary(buffer, 0, closing);
    } else if (b.lastAppended) {
        closing = b.lastAppended->get_elementFormat();
    }
    applyBoundary(buffer, buffer->count(), closing);
    b.check();
    buffer->itemize(0, buffer->count());
    b.check();
}

void markSoftHyphenPositions(GlyphBuffer* buffer)
{
    // A break after a soft hyphen would fall at the position following it, so that one is barred;
    // a soft hyphen as last entry has no inner position to mark.
    for (int32_t i = 0; i + 1 < buffer->count(); ++i)
        if (buffer->isCharacter(i) && buffer->code(i) == kSoftHyphen)
            buffer->setPositionFlag(i + 1, PositionFlag::BreakKind, textlayout::kBreakProhibited);
}

} // namespace

// ---- Justifiers ----

textlayout::LineJustifier* engineJustifier(TextJustifierObject* justifier, uint32_t* error)
{
    TextEngineContext& context = TextEngineContext::get();
    textlayout::LineJustifier* made = nullptr;
    // Anything that is not East Asian, a missing justifier included, is made as a space justifier
    // with the locale it has, or an empty one. The caller owns the result, which is null when
    // creation failed.
    if (auto* eastAsian = dynamic_cast<EastAsianJustifierObject*>(justifier)) {
        made = textlayout::LineJustifier::createEastAsian(context.host(), error);
        if (made) {
            qorex::StringUtf8Copy style(eastAsian->get_justificationStyle());
            const std::string word = style.data() ? style.data() : "";
            // Unknown or missing style words fall to PushInKinsoku.
            textlayout::setEastAsianStyle(made, word == "pushOutOnly" ? textlayout::EastAsianStyle::PushOutOnly
                                                : word == "prioritizeLeastAdjustment"
                                                    ? textlayout::EastAsianStyle::PrioritizeLeastAdjustment
                                                    : textlayout::EastAsianStyle::PushInKinsoku);
            textlayout::setComposeTrailingIdeographicSpaces(made, eastAsian->get_composeTrailingIdeographicSpaces());
        }
    } else {
        std::string locale;
        if (justifier && justifier->locale()) {
            qorex::StringUtf8Copy name(justifier->locale());
            locale.assign(name.data(), size_t(name.length()));
        }
        made = textlayout::LineJustifier::createSpace(context.host(), error, locale.data(), locale.size());
        if (auto* space = dynamic_cast<SpaceJustifierObject*>(justifier); made && space) {
            textlayout::setSpaceWordSpacing(made, space->get_minimumSpacing(), space->get_optimumSpacing(),
                                            space->get_maximumSpacing());
            textlayout::setSpaceLetterSpacing(made, space->get_letterSpacing());
        }
    }
    // The script's number is cast, so both enumerations have to keep the same values.
    if (made && justifier)
        made->lineJustification = textlayout::LineJustification(justifier->lineJustification());
    return made;
}

// ---- Building ----

void buildParagraph(TextBlockObject* block)
{
    block->releaseLineCreationData();
    qorex::Toplevel* top = block->toplevel();
    uint32_t error = 0;
    GlyphBuffer* buffer = GlyphBuffer::create(TextEngineContext::get().host(), &error, block->get_bidiLevel());
    if (!buffer)
        raiseResultCodeError(error ? error : textlayout::errors::kCreateNoMemory, top);
    // Kept by the block at once, so that a raised build leaves nothing
    // behind; the state says "nothing built" until the build completes.
    block->setParagraph(buffer);
    Builder b{block, buffer, top, {}, nullptr};
    fillParagraph(b, block->get_content());
    markSoftHyphenPositions(buffer);
    block->setState(ParagraphState::Built);
}

namespace {

// Break classes, rotation and shaping in the order both the paragraph and its hyphenated copies
// use, so that a replacement word matches the text around it. Errors stay in the buffer for the
// caller to read.
void prepareAndShape(TextBlockObject* block, GlyphBuffer* buffer, textlayout::LineJustifier* justifier,
                     textlayout::FallbackFontRegistry* registry)
{
    buffer->assignBreakClasses(0, buffer->count(), justifier);
    // Characters of automatic rotation: on a line turned a quarter turn
    // (rotate90) wide and full-width ones stand upright, everything else
    // runs along the line.
    buffer->applyAutoRotation(0, buffer->count(), block->lineRotation() == 3 ? 1 : 0, 0);
    buffer->shape(0, buffer->count(), registry, 0);
}

} // namespace

// Needs a paragraph from buildParagraph(). The state moves on as the last step, so a raised error
// leaves it as it was.
void shapeParagraph(TextBlockObject* block, textlayout::LineJustifier* justifier)
{
    GlyphBuffer* buffer = block->paragraph();
    uint32_t error = 0;
    textlayout::FallbackFontRegistry* registry = TextEngineContext::get().fallbackRegistry(&error);
    raiseResultCodeError(error, block->toplevel());
    prepareAndShape(block, buffer, justifier, registry);
    raiseResultCodeError(buffer->error(), block->toplevel());
    block->setState(ParagraphState::Shaped);
}

void lineBaselineMetrics(TextBlockObject* block, int32_t start, int32_t end, bool vertical, int32_t out[8])
{
    baselineMetricsOf(block, block->paragraph(), start, end, vertical, out);
}

void baselineMetricsOf(TextBlockObject* block, const GlyphBuffer* buffer, int32_t start, int32_t end, bool vertical,
                       int32_t out[8])
{
    // Zeros are the answer when no font is found, for instance on a range without characters in a
    // block that sets no baseline font.
    std::fill(out, out + 8, 0);
    uint32_t error = 0;
    fontengine::FontFace* face = nullptr;
    Fixed11 size = 0;
    if (FontDescriptionObject* description = block->get_baselineFontDescription()) {
        face = faceForDescription(description, &error);
        size = engineUnits(block->get_baselineFontSize());
    } else {
        // The largest size among the characters, nested runs searched
        // inside; ties keep the first.
        struct Search {
            // face and size carry the best so far through the recursion: sizes 12, 24, 24 end with
            // the first 24.
            static void in(const GlyphBuffer* b, int32_t from, int32_t to, fontengine::FontFace*& face, Fixed11& size)
            {
                for (int32_t i = from; i < to; ++i) {
                    if (const GlyphBuffer* nested = b->nested(i))
                        in(nested, 0, nested->count(), face, size);
                    else if (b->isCharacter(i) && b->face(i) && b->size(i) > size) {
                        face = b->face(i);
                        size = b->size(i);
                    }
                }
            }
        };
        if (buffer)
            Search::in(buffer, std::max(start, 0), std::min(end, buffer->count()), face, size);
    }
    raiseResultCodeError(error, block->toplevel());
    if (!face)
        return;
    Fixed11 table[8] = {};
    textlayout::computeBaselineTable(&error, face, size, block->baselineZero(), vertical ? 1 : 0, table);
    raiseResultCodeError(error, block->toplevel());
    // Positions above the zero baseline are positive.
    for (int k = 0; k < 6; ++k)
        out[k] = table[k];
    // The last two slots are the extents nestRotated() widens. A zero baseline of 1 copies slots 0
    // and 2, one of 4 copies slots 4 and 5.
    const bool ideographicZero = block->baselineZero() < 3;
    out[6] = ideographicZero ? out[0] : out[4];
    out[7] = ideographicZero ? out[2] : out[5];
}

// ---- Soft hyphens ----

// The scan of one word: positions are text indices of the content.
struct SoftHyphenContext {
    // The engine gets back to the context through the user pointers of these two members, so the
    // context must stay at one address while they are in use.
    textlayout::HyphenationProvider provider;
    textlayout::HyphenationCursor cursor;
    TextBlockObject* block = nullptr;   // the owner; the context dies with its paragraph
    std::u16string text;                // the content's raw text when the scan began
    int32_t wordStart = 0, wordEnd = 0, at = -1;

    // Finds the next soft hyphen strictly inside the word, -1 if there is none. In a word over [5,
    // 12) indices 6 to 10 count, so one at either end gives no candidate.
    void seek(int32_t from)
    {
        at = -1;
        for (int32_t k = std::max(from, wordStart + 1); k < wordEnd - 1 && k < int32_t(text.size()); ++k)
            if (text[size_t(k)] == kSoftHyphen) {
                at = k;
                return;
            }
    }
};

namespace {

textlayout::HyphenationCursor* beginWord(textlayout::HyphenationProvider* provider, uint32_t*, uint32_t start,
                                         uint32_t end)
{
    // The text is read afresh for each word, since positions are indices of the current content.
    auto* context = static_cast<SoftHyphenContext*>(provider->user);
    context->text.clear();
    if (ContentElementObject* content = context->block->get_content())
        if (qorex::String* raw = content->get_rawText()) {
            qorex::StringUtf16Copy units(raw);
            context->text.assign(units.data(), size_t(units.length()));
        }
    context->wordStart = int32_t(start);
    context->wordEnd = int32_t(end);
    context->seek(int32_t(start) + 1);
    // A null cursor tells the caller that the word has no place to hyphenate.
    return context->at >= 0 ? &context->cursor : nullptr;
}

void endWord(textlayout::HyphenationProvider*, uint32_t*, textlayout::HyphenationCursor*) { }

bool hasCandidate(textlayout::HyphenationCursor* cursor) { return static_cast<SoftHyphenContext*>(cursor->user)->at >= 0; }

void nextCandidate(textlayout::HyphenationCursor* cursor)
{
    auto* context = static_cast<SoftHyphenContext*>(cursor->user);
    // Goes on two units later: from a soft hyphen at 7 the search begins at 9. It needs a current
    // candidate, since from -1 it would begin the word again.
    context->seek(context->at + 2);
}

// The word again with a hyphen for its soft hyphen, built and shaped as
// the block's paragraph is. Script errors cannot leave the composer: a
// failure gives no replacement.
textlayout::GlyphBuffer* hyphenated(textlayout::HyphenationCursor* cursor, uint32_t* error, uint32_t* sourceStart,
                                    uint32_t* sourceEnd)
{
    auto* context = static_cast<SoftHyphenContext*>(cursor->user);
    TextBlockObject* block = context->block;
    GlyphBuffer* buffer = GlyphBuffer::create(TextEngineContext::get().host(), error, block->get_bidiLevel());
    if (!buffer)
        return nullptr;
    Builder b{block, buffer, block->toplevel(), {}, nullptr};
    // The whole content is walked again, but only the word's units are appended, with a hyphen
    // where the candidate is.
    b.rangeStart = context->wordStart;
    b.rangeEnd = context->wordEnd;
    b.hyphenAt = context->at;
    b.markMirrors = false;
    uint32_t justifierError = 0;
    textlayout::LineJustifier* justifier = engineJustifier(block->getTextJustifier(), &justifierError);
    uint32_t registryError = 0;
    textlayout::FallbackFontRegistry* registry = TextEngineContext::get().fallbackRegistry(&registryError);
    bool built = false;
    if (justifier && !registryError) {
        // The content built once already; should it raise now, the
        // candidate is given up and nothing leaves the composer.
        qorex::ExceptionFrame frame(block->core());
        try {
            fillParagraph(b, block->get_content());
            prepareAndShape(block, buffer, justifier, registry);
            built = buffer->error() == 0;
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
        }
    }
    textlayout::LineJustifier::destroy(justifier);
    // A failed copy is destroyed here and the source range stays unwritten.
    if (!built) {
        GlyphBuffer::destroy(buffer);
        return nullptr;
    }
    *sourceStart = uint32_t(context->wordStart);
    *sourceEnd = uint32_t(context->wordEnd);
    // The caller now holds the buffer and returns it through releaseHyphenated(). It stands for
    // the whole word, not just the part before the hyphen.
    return buffer;
}

void releaseHyphenated(textlayout::HyphenationCursor*, textlayout::GlyphBuffer* buffer) { GlyphBuffer::destroy(buffer); }

} // namespace

// Wires the callbacks to the new context; word range and text stay empty until beginWord() fills
// them. The block is held by a plain pointer, and destroySoftHyphenContext() ends the context.
SoftHyphenContext* createSoftHyphenContext(TextBlockObject* block)
{
    auto* context = new SoftHyphenContext();
    context->block = block;
    context->provider.user = context;
    context->provider.begin = &beginWord;
    context->provider.end = &endWord;
    context->cursor.user = context;
    context->cursor.hasCandidate = &hasCandidate;
    context->cursor.next = &nextCandidate;
    context->cursor.replacement = &hyphenated;
    context->cursor.release = &releaseHyphenated;
    return context;
}

void destroySoftHyphenContext(SoftHyphenContext* context) { delete context; }

textlayout::HyphenationProvider* hyphenationOf(SoftHyphenContext* context)
{
    return context ? &context->provider : nullptr;
}

} // namespace coreplayer::textengine
