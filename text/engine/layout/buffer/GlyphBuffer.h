#pragma once
// GlyphBuffer: the one data structure of the layout engine.
//
// A buffer starts as one entry per character of a paragraph and is rewritten
// in place by segmentation, shaping (the font engine's lookups work on it
// through the accessors and editing operations below) and line composition.
// Entries are fixed-size records in one array; a parallel array of position
// entries lies between and around them: position i is before glyph i, and
// position count is after the last glyph, so there are always count + 1.
//
// Invariants every operation keeps (GlyphBuffer::check verifies them):
// - 0 <= count <= capacity; the arrays hold capacity glyphs and
//   capacity + 1 positions. Growth is to exactly the count asked for.
// - A position's text offset is the client's (28 bits), or 0 with no
//   boundary bits for positions made inside a substitution.
// - Ownership: each glyph owns its format (null stands for the shared
//   default), the saved replacement and component list inside that format,
//   its inline box (kind 7), or its nested buffer and group baseline copy
//   (kind 4). Moving an entry moves the ownership; nothing is owned twice.
// - Every glyph whose format holds a saved replacement has an index of at
//   most lastSavedIndex(), which is -1 when there is none.
// - hasTracking() is set once any glyph got non-zero tracking.
//
// Failures never throw: they store a code in the buffer's error word (the
// first wins; LayoutHost.h) and leave the buffer valid. An operation that
// must grow the arrays grows them first and changes nothing when that fails;
// setters that need a format record kind 1 and change nothing. With the
// error word set the operations do nothing, except plain code writes.
//
// Life cycle: create (host, error word, paragraph level) → appendText and the
// setters → mapSymbolCharacters, itemize, applyAutoRotation → shaping and
// composition (later stages) → destroy, which frees everything through the
// host.

#include "text/engine/layout/core/Fixed11.h"
#include "text/engine/layout/core/LayoutHost.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fontengine {
class FontFace;
struct LocaleEntry;
} // namespace fontengine

namespace textlayout {

class GlyphBuffer;
struct FallbackFontRegistry;
struct LineJustifier;
struct TabStopProvider;
struct DecimalTokenMatcher;
struct HyphenationProvider;
struct LineResult;
struct GlyphCommandSink;
struct GlyphCommandList;

// Glyph kinds (flags bits 0-2).
enum class GlyphKind : uint32_t {
    Character = 0,        // unshaped: code is a code point
    Glyph = 1,            // code is a glyph id of the entry's face
    SubstituteSpace = 3,  // a space glyph standing for another character
    Group = 4,            // a nested buffer
    InlineBox = 7,        // an inline graphic
};

// Bit groups of a glyph's flags word, as shift | width << 8.
enum class GlyphFlag : uint32_t {
    Kind = 0 | 3 << 8,
    ParagraphLevel = 3 | 6 << 8,
    ResolvedLevel = 9 | 6 << 8,
    UseParagraphLevel = 15 | 1 << 8,  // display at the paragraph level
    DecimalTabSide = 16 | 2 << 8,     // 2 the decimal token, 1 counts toward the alignment
    Rotation = 18 | 3 << 8,           // 0-3, 4 automatic
    JustificationClass = 21 | 7 << 8,
    ZeroWidth = 28 | 1 << 8,
    Control = 29 | 1 << 8,            // not a caret stop
    MappedThroughFallback = 30 | 1 << 8,
};

// Bit groups of a glyph's shaping flags word.
enum class ShapingFlag : uint32_t {
    HalfWidthPlacement = 0 | 2 << 8,
    CaseMode = 2 | 3 << 8,
    TitleForms = 5 | 1 << 8,
    DigitCase = 6 | 2 << 8,
    DigitWidth = 8 | 2 << 8,
    SlashedZero = 10 | 1 << 8,
    CursiveRoot = 11 | 1 << 8,
    Script = 12 | 7 << 8,
    ShapingForm = 19 | 8 << 8,
};

// Bit groups of a position's word 1.
enum class PositionFlag : uint32_t {
    Ligatures = 0 | 4 << 8,       // bit 0 required, 1 common and contextual, 2 discretionary, 3 historical
    BreakKind = 4 | 2 << 8,       // 0 unset, 1 prohibited, 2 allowed, 3 mandatory
    LineEnd = 6 | 1 << 8,
    Kerning = 7 | 2 << 8,         // 0 off, 1 on, 2 automatic
    CursiveAttached = 9 | 1 << 8,
};

// Position word 0.
constexpr uint32_t kTextOffsetMask = 0x0FFFFFFF;
constexpr uint32_t kAtomBoundary = 1u << 29;
constexpr uint32_t kWordBoundary = 1u << 30;
constexpr uint32_t kClusterStart = 1u << 31;
// Word 1 of appended positions: required and common ligatures, automatic kerning.
constexpr uint32_t kDefaultPositionWord1 = 0x103;

constexpr uint32_t kBreakProhibited = 1;
constexpr uint32_t kBreakAllowedHere = 2;
constexpr uint32_t kBreakMandatoryHere = 3;
constexpr uint32_t kKerningOff = 0;
constexpr uint32_t kKerningOn = 1;
constexpr uint32_t kKerningAutomatic = 2;

constexpr uint32_t fieldValue(uint32_t word, uint32_t field)
{
    return word >> (field & 0xFF) & ((1u << (field >> 8)) - 1);
}
constexpr uint32_t withFieldValue(uint32_t word, uint32_t field, uint32_t value)
{
    const uint32_t mask = ((1u << (field >> 8)) - 1) << (field & 0xFF);
    return (word & ~mask) | (value << (field & 0xFF) & mask);
}

// Per-glyph formatting that most glyphs share: a glyph points at the static
// default (format null) until a setter gives it its own copy.
struct GlyphFormat {
    Fixed11 verticalShift = 0;               // y grows downward: a raised shift is negative
    uint8_t alignmentBaseline = 3;           // 0 ideographic top .. 3 roman, 4 ascent, 5 descent
    uint8_t dominantBaseline = 3;
    GlyphBuffer* savedReplacement = nullptr; // the glyphs a replacement displaced
    int32_t insertedCount = 0;               // glyphs that replacement inserted
    Fixed11 leadingTracking = 0;             // em factors
    Fixed11 trailingTracking = 0;
    Fixed11 finalYOffset = 0;
    // 2n + 2 words: n, the first component's caret flag, then per inner
    // position its word and the caret flag of the component after it.
    uint32_t* components = nullptr;
    uint16_t markComponent = 0;
    uint16_t componentCount = 1;
    int32_t xPlacement = 0;
    int32_t yPlacement = 0;
    int32_t yAdvance = 0;
    Fixed11 leadingExtent = 0;               // the box starts at origin - leadingExtent
    Fixed11 pairSpacing = 0;
    uint32_t variantBits = 0;

    static const GlyphFormat& defaults();
};

// The shared default, inline: the glyphs without their own format read it
// on every metric, and a call per read shows in the shaping loops.
inline constexpr GlyphFormat kDefaultGlyphFormat {};
inline const GlyphFormat& GlyphFormat::defaults() { return kDefaultGlyphFormat; }

// An inline graphic's box (y grows downward: the client stores 0, width, 0, -height).
struct InlineBox {
    Fixed11 left = 0;
    Fixed11 right = 0;
    Fixed11 bottom = 0;
    Fixed11 top = 0;
};

constexpr size_t kClientDataSize = 24;
constexpr int kGroupBaselineWords = 8;  // six baselines, then two extents

// A glyph's client bytes. They live beside the entries, one per entry slot
// and moved with it, rather than in them: the layout passes never read
// them, and each pass over a paragraph walks every entry.
struct GlyphClientData {
    uint8_t bytes[kClientDataSize] = {};
};

// One glyph: 11 words on a 32-bit layout (pointers are pointer-sized here),
// a cache line on a 64-bit one.
struct GlyphEntry {
    uint32_t code = 0;
    uint32_t flags = 0;
    GlyphFormat* format = nullptr;
    Fixed11 advance = 0;
    Fixed11 trailingExtent = 0;
    Fixed11 size = 0;
    Fixed11 justificationExtra = 0;
    union {
        const fontengine::LocaleEntry* locale;  // kinds 0-3
        GlyphBuffer* nested;                    // kind 4
        InlineBox* box;                         // kind 7
    } link = {nullptr};
    union {
        fontengine::FontFace* face;  // kinds 0-3
        int32_t* groupBaselines;     // kind 4: kGroupBaselineWords words
    } face = {nullptr};
    FallbackFontRegistry* fallback = nullptr;
    uint32_t shapingFlags = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(GlyphEntry) == 64);

struct PositionEntry {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
};

// decode(text, cursor, end): one code point, advancing *cursor over the
// units it used; negative for malformed text. The UTF-16 decoder is
// fontengine::UnicodeProps::decodeUtf16.
using TextDecoder = int32_t (*)(const void* text, int32_t* cursor, int32_t end);

class GlyphBuffer {
public:
    // 0 left to right, 1 right to left, -1 from the first strong character.
    // Null with kind 1 in *error when memory runs out.
    static GlyphBuffer* create(LayoutHost* host, uint32_t* error, int32_t paragraphLevel);
    // Frees every entry's links and formats, the arrays, the boundary map
    // and the buffer, through its host. Null does nothing.
    static void destroy(GlyphBuffer* buffer);

    GlyphBuffer(const GlyphBuffer&) = delete;
    GlyphBuffer& operator=(const GlyphBuffer&) = delete;

    // Header.
    uint32_t error() const { return m_error; }
    void setError(uint32_t code) { setLayoutError(&m_error, code); }
    uint32_t* errorWord() { return &m_error; }
    LayoutHost* host() const { return m_host; }
    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    int32_t paragraphLevel() const { return m_paragraphLevel; }
    bool hasTracking() const { return m_hasTracking; }
    int32_t lastSavedIndex() const { return m_lastSavedIndex; }

    // Appends one glyph per code point of text[start, end): kind 0, default
    // format, position word 0 = text offset | cluster start, word 1 = 0x103;
    // the final position gets the end offset. A negative decode stores kind 3
    // and appends nothing. Offsets are 28 bits: text that would pass 2^28
    // stores kind 3 too.
    void appendText(const void* text, int32_t start, int32_t end, TextDecoder decode, int32_t textOffset);

    // Entries (index < count); positions (index <= count).
    const GlyphEntry& entry(int32_t index) const { return m_glyphs[index]; }
    const PositionEntry& position(int32_t index) const { return m_positions[index]; }

    // Code and kind.
    uint32_t code(int32_t i) const { return m_glyphs[i].code; }
    void setCode(int32_t i, uint32_t code) { m_glyphs[i].code = code; }
    GlyphKind kind(int32_t i) const { return GlyphKind(m_glyphs[i].flags & 7); }
    void setKind(int32_t i, GlyphKind kind) { setFlag(i, GlyphFlag::Kind, uint32_t(kind)); }
    bool isCharacter(int32_t i) const { return (m_glyphs[i].flags & 4) == 0; }

    // Flags and shaping flags by bit group.
    uint32_t flag(int32_t i, GlyphFlag f) const { return fieldValue(m_glyphs[i].flags, uint32_t(f)); }
    void setFlag(int32_t i, GlyphFlag f, uint32_t v) { m_glyphs[i].flags = withFieldValue(m_glyphs[i].flags, uint32_t(f), v); }
    uint32_t shaping(int32_t i, ShapingFlag f) const { return fieldValue(m_glyphs[i].shapingFlags, uint32_t(f)); }
    void setShaping(int32_t i, ShapingFlag f, uint32_t v)
    {
        m_glyphs[i].shapingFlags = withFieldValue(m_glyphs[i].shapingFlags, uint32_t(f), v);
    }

    // Positions.
    uint32_t positionWord0(int32_t p) const { return m_positions[p].word0; }
    void setPositionWord0(int32_t p, uint32_t w) { m_positions[p].word0 = w; }
    uint32_t positionFlag(int32_t p, PositionFlag f) const { return fieldValue(m_positions[p].word1, uint32_t(f)); }
    void setPositionFlag(int32_t p, PositionFlag f, uint32_t v)
    {
        m_positions[p].word1 = withFieldValue(m_positions[p].word1, uint32_t(f), v);
    }
    static uint32_t textOffset(uint32_t word0) { return word0 & kTextOffsetMask; }
    static uint32_t withBit(uint32_t word0, uint32_t bit, bool on) { return on ? word0 | bit : word0 & ~bit; }

    // Metrics. Placements and the y advance live in the format.
    const GlyphFormat& format(int32_t i) const { return m_glyphs[i].format ? *m_glyphs[i].format : GlyphFormat::defaults(); }
    bool hasOwnFormat(int32_t i) const { return m_glyphs[i].format != nullptr; }
    Fixed11 advance(int32_t i) const { return m_glyphs[i].advance; }
    // Inline while the format already holds the values (the usual case);
    // a change to them gives the glyph its own format, out of line.
    void setMetrics(int32_t i, int32_t xPlacement, int32_t yPlacement, Fixed11 xAdvance, int32_t yAdvance)
    {
        const GlyphFormat& f = format(i);
        if (f.xPlacement != xPlacement || f.yPlacement != yPlacement || f.yAdvance != yAdvance) {
            setOwnMetrics(i, xPlacement, yPlacement, xAdvance, yAdvance);
            return;
        }
        m_glyphs[i].advance = xAdvance;
    }
    // Adding a y placement delta clears the cursive-root bit.
    void addMetricDeltas(int32_t i, int32_t dxPlacement, int32_t dyPlacement, Fixed11 dxAdvance, int32_t dyAdvance);
    void setExtents(int32_t i, Fixed11 leading, Fixed11 trailing)
    {
        if (format(i).leadingExtent != leading) {
            setOwnExtents(i, leading, trailing);
            return;
        }
        m_glyphs[i].trailingExtent = trailing;
    }
    Fixed11 size(int32_t i) const { return m_glyphs[i].size; }
    void setSize(int32_t i, Fixed11 size) { m_glyphs[i].size = size; }
    Fixed11 justificationExtra(int32_t i) const { return m_glyphs[i].justificationExtra; }
    void setJustificationExtra(int32_t i, Fixed11 v) { m_glyphs[i].justificationExtra = v; }

    // Format setters: each gives the glyph its own format first (kind 1 and
    // no change when that fails). Setting the values already in force makes
    // no copy.
    void setVerticalShiftAndBaselines(int32_t i, Fixed11 shift, uint8_t alignment, uint8_t dominant);
    // Non-zero tracking sets hasTracking.
    void setTracking(int32_t i, Fixed11 leading, Fixed11 trailing);
    void setFinalYOffset(int32_t i, Fixed11 v);
    void setPairSpacing(int32_t i, Fixed11 v);
    void setComponents(int32_t i, uint16_t markComponent, uint16_t componentCount);
    void setVariantBits(int32_t i, uint32_t bits);

    // Links.
    fontengine::FontFace* face(int32_t i) const { return isCharacter(i) ? m_glyphs[i].face.face : nullptr; }
    void setFace(int32_t i, fontengine::FontFace* face)
    {
        if (isCharacter(i))
            m_glyphs[i].face.face = face;
        else
            setError(errors::kEditArguments);
    }
    uint8_t* clientData(int32_t i) { return m_client[i].bytes; }
    const uint8_t* clientData(int32_t i) const { return m_client[i].bytes; }
    const fontengine::LocaleEntry* locale(int32_t i) const { return isCharacter(i) ? m_glyphs[i].link.locale : nullptr; }
    void setLocale(int32_t i, const fontengine::LocaleEntry* locale)
    {
        if (isCharacter(i))
            m_glyphs[i].link.locale = locale;
        else
            setError(errors::kEditArguments);
    }
    FallbackFontRegistry* fallback(int32_t i) const { return m_glyphs[i].fallback; }
    void setFallback(int32_t i, FallbackFontRegistry* r) { m_glyphs[i].fallback = r; }
    GlyphBuffer* nested(int32_t i) const { return kind(i) == GlyphKind::Group ? m_glyphs[i].link.nested : nullptr; }
    int32_t nestedCount(int32_t i) const { return nested(i) ? nested(i)->count() : 0; }
    const InlineBox* inlineBox(int32_t i) const { return kind(i) == GlyphKind::InlineBox ? m_glyphs[i].link.box : nullptr; }
    // Makes glyph i an inline box (kind 7) with this box, allocating it on
    // first use. Refused (kind 3) for a group glyph.
    void setInlineBox(int32_t i, const InlineBox& box);
    // A group glyph's baseline table copy (kGroupBaselineWords words), null
    // until set.
    const int32_t* groupBaselines(int32_t i) const
    {
        return kind(i) == GlyphKind::Group ? m_glyphs[i].face.groupBaselines : nullptr;
    }
    void setGroupBaselines(int32_t i, const int32_t* words);

    // The end of the cluster that starts at i: the next position below end
    // with the atom bit, or with the cluster-start bit before segmentation.
    int32_t atomEnd(int32_t i, int32_t end) const
    {
        for (++i; i < end; ++i)
            if ((m_positions[i].word0 & (kAtomBoundary | kClusterStart)) != 0)
                break;
        return i;
    }

    // The first index from start below limit whose face (or size) differs
    // from glyph start's, or limit.
    int32_t faceRunEnd(int32_t start, int32_t limit) const;
    int32_t sizeRunEnd(int32_t start, int32_t limit) const;

    // Caret boundaries. Both build the boundary map on first use (every
    // position word with the atom bit, in text order, from nested buffers
    // and the component lists of merged glyphs too); kind 1 leaves it empty.
    // nextBoundary: the first boundary after the map entry at or before the
    // offset that has the word bit (word) or the atom bit; -1 past the last.
    int32_t nextBoundary(int32_t offset, bool word);
    // previousBoundary: scanning back from the entry before the offset, the
    // first with the requested bit; -1 before the first.
    int32_t previousBoundary(int32_t offset, bool word);
    int32_t boundaryCount() const { return m_boundaryCount; }

    // Editing (GlyphBufferEditing.cpp). Indices outside the buffer record
    // kind 3 and change nothing.
    // Replaces glyph index by n glyphs with these codes; the new positions
    // inside hold no offset and prohibit breaks. Group and inline-box glyphs
    // cannot be split (kind 3).
    void splitGlyph(int32_t index, const uint32_t* codes, int32_t n);
    // Merges glyphs first..end-1 into glyph first with this code; interior
    // boundary positions go to its component list.
    void mergeRange(int32_t first, int32_t end, uint32_t code);
    // Merges the listed glyphs (ascending) into the first of them; unlisted
    // glyphs between them stay, in order, with their positions.
    void mergeListed(const int32_t* indices, int32_t n, uint32_t code);
    // Removes one glyph and the position before it (after it for glyph 0).
    void deleteGlyph(int32_t index);
    // Moves glyph first (and first + 1 when end - first >= 2) before the
    // glyph now at index to; nothing when first <= to <= end.
    void moveGlyphs(int32_t first, int32_t end, int32_t to);
    // Replaces glyphs first..end-1 by copies of source's s0..s1-1 (s1 > s0),
    // keeping the displaced glyphs as glyph first's saved replacement.
    // Returns the change in count.
    int32_t replaceRange(int32_t first, int32_t end, const GlyphBuffer* source, int32_t s0, int32_t s1);
    // Undoes the replacement saved at index (with all, every one stacked
    // there); returns the change in count.
    int32_t restoreReplacements(int32_t index, bool all);
    // Undoes every replacement at or after start; returns the change in count.
    int32_t restoreFrom(int32_t start);
    // Moves glyphs first..end-1 into a new nested buffer that glyph first,
    // now of kind 4, stands for.
    void nestRange(int32_t first, int32_t end);

    // The edit gap: the lookup driver's way to merge glyphs without moving
    // the rest of the buffer on every ligature. mergeIntoGap merges like
    // mergeListed (indices ascending, or the range first..first+n-1 when
    // indices is null), but leaves the entries it frees as a gap of unused
    // entries after the merged glyph and the ones kept between, instead of
    // moving the glyphs after it down. While a gap is open, glyph i (and
    // position i) lives in entry slot(i): i below gapStart(), i +
    // gapLength() from it; count() includes the gap and liveCount() does
    // not. Only the element accessors (at slot(i)), moveGapTo, mergeIntoGap
    // and closeGap may be used then: every other operation, check and
    // destroy need the gap closed. The gap is only opened while no glyph
    // holds a saved replacement (false and no change otherwise).
    int32_t gapStart() const { return m_gapStart; }
    int32_t gapLength() const { return m_gapLength; }
    int32_t liveCount() const { return m_count - m_gapLength; }
    int32_t slot(int32_t i) const { return i < m_gapStart ? i : i + m_gapLength; }
    bool mergeIntoGap(const int32_t* indices, int32_t first, int32_t n, uint32_t code);
    // Moves the gap (glyphs and positions crossing it) to just before glyph
    // i (0 <= i <= liveCount()); the work is the distance moved.
    void moveGapTo(int32_t i);
    // Moves the glyphs after the gap down over it and drops it from count.
    void closeGap();

    // Segmentation (text/engine/layout/itemize).
    // Bidi levels when needed, then clusters, words, scripts and automatic
    // kerning over [start, end), recursively inside nested groups.
    void itemize(int32_t start, int32_t end);
    // Resolves the embedding levels of [start, end) as one paragraph
    // (text/engine/layout/bidi); itemize calls it when needed.
    void resolveBidi(int32_t start, int32_t end, int32_t paragraphLevel);
    // True when a character of [start, end), nested ones too, is right to left.
    bool needsBidi(int32_t start, int32_t end) const;
    void applyAutoRotation(int32_t start, int32_t end, int32_t wideRotation, int32_t otherRotation);
    void mapSymbolCharacters(int32_t start, int32_t end);

    // Break preparation (text/engine/layout/justify): half-width placement
    // codes and justification classes from the justifier over [start, end)
    // and nested groups, then the break kind of every position start..end
    // still unset: 2 or 3 where the line-break iterator finds an allowed or
    // mandatory break, else 1; end is always 3. Kinds set before survive.
    // Nothing for start >= end or with the error word set; kind 3 for a
    // range outside the buffer or no justifier.
    void assignBreakClasses(int32_t start, int32_t end, const LineJustifier* justifier);

    // Shaping (text/engine/layout/shape), after assignBreakClasses. Each
    // returns the new end of its range (glyph counts change).
    // Nested groups, inline boxes, then runs of one script and level: the
    // script's prepare, every cluster of characters mapped to glyphs (own
    // face, the glyph's fallback registry, then 'registry'; a cluster no
    // face shows becomes glyph 0 of its own face), and per stretch of one
    // size, face, locale, rotation, shift and baselines the script's
    // features, cursive chains and scaling from font units to the size.
    // deviceResolution (Fixed11 dots per inch, 0 for none) rounds platform
    // faces' advances to whole device pixels.
    int32_t shape(int32_t start, int32_t end, FallbackFontRegistry* registry, Fixed11 deviceResolution);
    // One cluster [start, end) with this face: the glyphs it now occupies,
    // 0 (nothing changed) when the face cannot show it.
    int32_t mapCluster(int32_t start, int32_t end, fontengine::FontFace* face);
    // The same with the registry's faces in order; the glyphs of the face
    // that maps the cluster get the fallback bit.
    int32_t mapClusterWithFallback(int32_t start, int32_t end, FallbackFontRegistry* registry);
    // Line-end characters become spaces, controls and default-ignorables
    // zero-width (merged into the character before them where no break is
    // allowed), ligature flags after ZWJ and ZWNJ, mirroring at odd levels.
    int32_t applyControlCharacters(int32_t start, int32_t end, uint32_t zwjFlags, uint32_t zwnjFlags);
    // The typographic case transform: 1 uppercase, 2 lowercase, 3 capitals
    // and small capitals; 0 does nothing.
    int32_t applyCaseTransform(int32_t start, int32_t end, int32_t mode);
    // Font-unit metrics of glyphs [start, end) of this face (between GSUB
    // and GPOS).
    void takeGlyphMetrics(int32_t start, int32_t end, fontengine::FontFace* face, Fixed11 deviceResolution);
    // Each glyph's final y offset from the baseline table (8 words).
    void applyBaselineShift(int32_t start, int32_t end, const Fixed11* table);
    // Pair spacing + advance + justification extra over glyphs whose
    // justification class is not 2.
    Fixed11 sumOfAdvances(int32_t start, int32_t end) const;

    // Line composition (text/engine/layout/compose): fits the line starting
    // at start into width (kUnlimitedWidth for none) and fills result;
    // returns the range end after hyphenation replacements. Tabs, the
    // decimal matcher and hyphenation may be null. With the error word set
    // it returns end and leaves result alone.
    int32_t composeLine(int32_t start, int32_t end, Fixed11 width, bool fitSomething, LineJustifier* justifier,
                        TabStopProvider* tabs, DecimalTokenMatcher* decimal, HyphenationProvider* hyphenation,
                        LineResult* result);

    // Line output (text/engine/layout/output/GlyphCommandList.h). walkLine
    // reports the composed line [lineStart, lineEnd) in visual order to the
    // sink (contentEnd: where the trailing hanging glyphs start) and rewrites
    // every line glyph's UseParagraphLevel flag; buildCommandList records
    // the same calls into a new list (null with kind 1 when its header
    // cannot be allocated), keeping words 6 and 7 of the line's baseline
    // table. Both do nothing with the error word set (the list is then null).
    void walkLine(int32_t lineStart, int32_t contentEnd, int32_t lineEnd, GlyphCommandSink* sink);
    GlyphCommandList* buildCommandList(int32_t lineStart, int32_t contentEnd, int32_t lineEnd,
                                       const Fixed11* baselineTable);

    // The invariants above, recursively; false with the first broken one in
    // *why (when given). textLength > 0 also bounds every text offset.
    bool check(std::string* why = nullptr, int32_t textLength = -1) const;

private:
    GlyphBuffer(LayoutHost* host, int32_t paragraphLevel);
    ~GlyphBuffer() = default;

    bool grow(int32_t needed);
    GlyphFormat* ownFormat(int32_t i);
    void setOwnMetrics(int32_t i, int32_t xPlacement, int32_t yPlacement, Fixed11 xAdvance, int32_t yAdvance);
    void setOwnExtents(int32_t i, Fixed11 leading, Fixed11 trailing);
    GlyphFormat* cloneFormat(const GlyphFormat* from, bool withOwnedLinks);
    void freeFormat(GlyphFormat* format, bool withSavedReplacement);
    // Frees what the entry owns (format with saved replacement and
    // components, box, nested buffer and baseline copy) and clears it.
    void releaseEntry(GlyphEntry& e, bool withSavedReplacement = true);
    // n entries of 'from' from slot src, with their client data, to 'to'
    // from slot dst (the ranges may overlap); positions move on their own.
    static void moveEntries(GlyphBuffer& to, int32_t dst, const GlyphBuffer& from, int32_t src, int32_t n);
    // Slot dst takes entry 'e' with the client data of slot src of 'from'.
    void putEntry(int32_t dst, const GlyphEntry& e, const GlyphBuffer& from, int32_t src)
    {
        m_glyphs[dst] = e;
        m_client[dst] = from.m_client[src];
    }
    // With intoGap the merged glyph moves down to the gap's start (which
    // moveGapTo(first) put at first) and the freed entries widen the gap.
    void mergeGlyphs(const int32_t* indices, int32_t first, int32_t n, uint32_t code, bool intoGap = false);
    int32_t highestSavedAtOrBelow(int32_t index) const;
    // Edits make the boundary map stale: it is built again on the next query.
    void invalidateBoundaries();
    bool buildBoundaryMap();
    void collectBoundaries(uint32_t* out, int32_t* n) const;
    int32_t boundaryWordCount() const;

    uint32_t m_error = 0;
    LayoutHost* m_host;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    GlyphEntry* m_glyphs = nullptr;
    GlyphClientData* m_client = nullptr;  // one per entry slot
    PositionEntry* m_positions = nullptr;
    int32_t m_paragraphLevel;
    int32_t m_boundaryCount = 0;
    uint32_t* m_boundaryMap = nullptr;
    bool m_hasTracking = false;
    int32_t m_lastSavedIndex = -1;
    int32_t m_gapStart = 0;
    int32_t m_gapLength = 0;
};

} // namespace textlayout
