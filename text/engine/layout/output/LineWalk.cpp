// GlyphBuffer::walkLine: one composed line in visual order, with its atoms.
#include "text/engine/layout/opentype/FaceLayout.h"
#include "text/engine/layout/output/GlyphCommandList.h"

#include "text/engine/fonts/face/FontFace.h"

namespace textlayout {

namespace {

// Halves a signed sum, truncating toward zero.
Fixed11 halfOf(Fixed11 a, Fixed11 b) { return Fixed11((int64_t(a) + int64_t(b)) / 2); }

// A zero-width atom waiting for the next atom with a width (newest first).
struct QueuedAtom {
    QueuedAtom* next;
    uint32_t startOffset;
    uint32_t endOffset;
    uint32_t startWord;
    uint32_t endWord;
    int32_t level;
};

uint32_t offsetOf(uint32_t word0) { return GlyphBuffer::textOffset(word0); }
// Reduced to 0 or 1 so that the bit fits the byte that a recorded atom gives it.
uint32_t wordBitOf(uint32_t word0) { return (word0 & kWordBoundary) ? 1 : 0; }

// The walk of one buffer; a nested group gets its own.
class LineWalk {
public:
    // Whether caret work is needed is settled once from the sink. The error pointer is passed on
    // to the walks of nested groups, so their errors land in the buffer whose walk was asked for.
    LineWalk(GlyphBuffer& buffer, GlyphCommandSink* sink, uint32_t* error)
        : m_buffer(buffer), m_host(buffer.host()), m_sink(sink), m_error(error),
          m_caretWork(sink->boundary != nullptr || sink->atom != nullptr)
    {
    }
    // A copy would share the queue, and both destructors would free its nodes.
    LineWalk(const LineWalk&) = delete;
    ~LineWalk() { releaseQueue(); }

    void run(int32_t lineStart, int32_t contentEnd, int32_t lineEnd);

private:
    // Depends on the UseParagraphLevel flags that run sets, so it is meaningful only after them.
    int32_t displayLevel(int32_t i) const
    {
        return int32_t(m_buffer.flag(i, GlyphFlag::UseParagraphLevel) ? m_buffer.flag(i, GlyphFlag::ParagraphLevel)
                                                                      : m_buffer.flag(i, GlyphFlag::ResolvedLevel));
    }
    void walkRange(int32_t from, int32_t to) { walkLevel(from, to, 0); }
    void walkLevel(int32_t from, int32_t to, int32_t level);
    void handleGlyph(int32_t g, int32_t level);
    void ligatureStep(int32_t g, const uint32_t* components, int32_t level, Fixed11 originX, Fixed11 boxLeft,
                      Fixed11 boxRight);
    void walkNested(int32_t g, Fixed11 originX, Fixed11 y, int32_t rotation);

    void extend(Fixed11 l, Fixed11 r, int32_t level);
    void atomBoundaryAt(uint32_t word0);
    // The old edges stay in place; clearing m_started makes the next extend replace them instead
    // of widening them.
    void startAtomAt(uint32_t word0)
    {
        m_startOffset = offsetOf(word0);
        m_startWord = wordBitOf(word0);
        m_started = false;
    }
    void emit(const GlyphAtom& atom)
    {
        if (m_sink->atom)
            m_sink->atom(m_sink, atom);
    }
    void boundary(int32_t flag)
    {
        if (m_sink->boundary)
            m_sink->boundary(m_sink, flag);
    }
    void emitPending()
    {
        if (m_pendingPresent)
            emit(m_pending);
        m_pendingPresent = false;
    }
    // Every queued zero-width atom, oldest first, at x; the nodes go.
    void flushQueue(Fixed11 x);
    void releaseQueue();

    GlyphBuffer& m_buffer;
    LayoutHost* m_host;
    GlyphCommandSink* m_sink;
    uint32_t* m_error;
    bool m_caretWork;

    // The pen starts at 0 in a nested walk as well, so positions inside a group are relative to
    // the group.
    Fixed11 m_penX = 0;
    Fixed11 m_penY = 0;
    // The open atom.
    bool m_started = false;
    Fixed11 m_left = 0;
    Fixed11 m_center = 0;
    Fixed11 m_right = 0;
    uint32_t m_startOffset = 0;
    uint32_t m_endOffset = 0;
    uint32_t m_startWord = 0;
    uint32_t m_endWord = 0;
    int32_t m_level = 0;
    // The record emitted last-but-one: its left edge is final, its right
    // edge waits for the next atom's.
    bool m_pendingPresent = false;
    GlyphAtom m_pending;
    QueuedAtom* m_queue = nullptr;
};

// Clears the display-at-paragraph-level flag of every glyph of a group's
// buffer and of the groups inside it.
void clearParagraphDisplay(GlyphBuffer& buffer)
{
    // The recursion reaches inner groups even when the sink takes no nested groups and they are
    // never walked.
    for (int32_t i = 0; i < buffer.count(); ++i) {
        buffer.setFlag(i, GlyphFlag::UseParagraphLevel, 0);
        if (GlyphBuffer* nested = buffer.nested(i))
            clearParagraphDisplay(*nested);
    }
}

// Sets the display flags, places the pen and walks content and trailing glyphs in their visual
// order. At the end it hands out the atoms still held back, without which the last atom would be
// lost.
void LineWalk::run(int32_t lineStart, int32_t contentEnd, int32_t lineEnd)
{
    // The range test comes first, so an empty line reads no flag.
    const bool rightToLeft = lineStart < lineEnd && (m_buffer.flag(lineStart, GlyphFlag::ParagraphLevel) & 1) != 0;
    for (int32_t i = lineStart; i < lineEnd; ++i) {
        // Written for the whole line, clearing as well as setting, because an earlier walk with
        // other line ends may have left its flags.
        m_buffer.setFlag(i, GlyphFlag::UseParagraphLevel, i >= contentEnd ? 1 : 0);
        if (GlyphBuffer* nested = m_buffer.nested(i))
            clearParagraphDisplay(*nested);
    }
    // Reports the line's opening edge; the later boundaries come after the glyph or ligature part
    // that ends there.
    if (lineStart != lineEnd)
        boundary(kBoundaryAtom);
    if (!rightToLeft) {
        walkRange(lineStart, contentEnd);
        walkRange(contentEnd, lineEnd);
    } else {
        // The trailing glyphs hang before the content, which starts at 0.
        Fixed11 trailing = 0;
        // The sum must use the same terms by which handleGlyph moves the pen. Trailing glyphs of
        // 300 and 200 start the pen at -500, and walking them brings it to 0, where the content
        // begins.
        for (int32_t i = contentEnd; i < lineEnd; ++i)
            trailing += m_buffer.format(i).pairSpacing + m_buffer.advance(i) + m_buffer.justificationExtra(i);
        m_penX = -trailing;
        walkRange(contentEnd, lineEnd);
        walkRange(lineStart, contentEnd);
    }
    // Read before emitPending clears the flag. If no atom on the line had a width, the queued ones
    // are reported at 0.
    const Fixed11 lastRight = m_pendingPresent ? m_pending.right : 0;
    emitPending();
    flushQueue(lastRight);
}

// Walks from up to but not including to, forwards on even levels and backwards on odd ones. A run
// of higher level is passed down with its ends swapped. Levels 0 1 1 0 give walkLevel(2, 0, 1) for
// the middle, so the glyphs come out as 0, 2, 1, 3.
void LineWalk::walkLevel(int32_t from, int32_t to, int32_t level)
{
    const int32_t d = (level & 1) ? -1 : 1;
    while (from != to) {
        if (displayLevel(from) > level) {
            int32_t f = from;
            // The end is tested first, because to may lie just outside the range and must not be
            // read.
            while (f != to && displayLevel(f) > level)
                f += d;
            // f has stopped one step past the run, so f - d is its last glyph and becomes the
            // start; from - d is the exclusive end on the other side.
            walkLevel(f - d, from - d, level + 1);
            from = f;
        } else {
            handleGlyph(from, level);
            from += d;
        }
    }
}

void LineWalk::handleGlyph(int32_t g, int32_t level)
{
    const int32_t odd = level & 1;
    // The position met first on screen: for glyph 4 it is position 4 on an even level and 5 on an
    // odd one, with the other of the two met last. An atom's start is therefore its left side on
    // screen, not its lower text offset.
    const uint32_t before = m_buffer.positionWord0(g + odd);
    if (m_caretWork && (before & kAtomBoundary))
        startAtomAt(before);
    const GlyphFormat& f = m_buffer.format(g);
    const GlyphEntry& e = m_buffer.entry(g);
    // With pen 1000, pair spacing 50, justification 20, trailing extent 480 and the rest 0, the
    // origin is 1050 and the box runs from 1000 to 1550. The pair spacing thus lies inside the
    // box, left of the origin.
    const Fixed11 originX = m_penX + f.xPlacement + f.pairSpacing;
    const Fixed11 boxLeft = m_penX + f.xPlacement - f.leadingExtent;
    const Fixed11 boxRight = originX + e.justificationExtra + e.trailingExtent;
    const Fixed11 y = m_penY + f.yPlacement + f.finalYOffset;
    const int32_t rotation = int32_t(m_buffer.flag(g, GlyphFlag::Rotation));
    switch (m_buffer.kind(g)) {
    case GlyphKind::Group:
        if (m_caretWork) {
            extend(boxLeft, boxRight, level);
            // extend leaves the level alone for a box without width, so a group sets it here in
            // either case.
            m_level = level;
        }
        // Without this callback the group's contents are skipped altogether, atoms included, while
        // its box still counts for the line's own atom.
        if (m_sink->nestedBegin)
            walkNested(g, originX, y, rotation);
        break;
    case GlyphKind::InlineBox:
        if (m_caretWork)
            extend(boxLeft, boxRight, level);
        if (m_sink->inlineBox)
            m_sink->inlineBox(m_sink, e.code, m_buffer.clientData(g), originX, y, rotation);
        break;
    case GlyphKind::Glyph:
    case GlyphKind::SubstituteSpace:
        if (m_sink->glyph)
            m_sink->glyph(m_sink, e.face.face, e.code, e.size, m_buffer.clientData(g), originX, y, rotation);
        if (m_caretWork) {
            // Only merged glyphs have components; their box is divided among several caret stops.
            if (f.components)
                ligatureStep(g, f.components, level, originX, boxLeft, boxRight);
            else
                extend(boxLeft, boxRight, level);
        }
        break;
    // Only the report is skipped. The pen still moves and the boundary below is still handled, so
    // the glyphs after it keep their places.
    default:
        // A character never shaped (or a kind the engine does not make).
        setLayoutError(m_error, kWalkUnshaped);
        break;
    }
    // The placement offsets are left out: they shift this glyph alone and not those after it.
    m_penX += e.advance + f.pairSpacing + e.justificationExtra;
    m_penY += f.yAdvance;
    const uint32_t after = m_buffer.positionWord0(g + 1 - odd);
    // A glyph with no boundary after it leaves the atom open, and the next glyph's box is merged
    // into it.
    if (m_caretWork && (after & kAtomBoundary)) {
        atomBoundaryAt(after);
        boundary(kBoundaryAtom);
    }
}

// Reports a group between nestedBegin and nestedEnd. The caller has checked that nestedBegin is
// set.
void LineWalk::walkNested(int32_t g, Fixed11 originX, Fixed11 y, int32_t rotation)
{
    // The held-back atom belongs before the group; emitted later, it would appear among the
    // group's own atoms.
    emitPending();
    const int32_t* table = m_buffer.groupBaselines(g);
    m_sink->nestedBegin(m_sink, 0, originX, y, rotation, table ? table[6] : 0, table ? table[7] : 0);
    if (GlyphBuffer* nested = m_buffer.nested(g)) {
        // The inner walk has its own pen, open atom and queue, and run empties them before
        // nestedEnd. The outer atom around the group stays open meanwhile.
        LineWalk inner(*nested, m_sink, m_error);
        inner.run(0, nested->count(), nested->count());
    }
    if (m_sink->nestedEnd)
        m_sink->nestedEnd(m_sink);
}

// Splits a merged glyph's box into atoms at its inner positions. Three components give n = 2 and
// the words 2, flag, position, flag, position, flag. The last part is left open for handleGlyph to
// close at the glyph's own boundary.
void LineWalk::ligatureStep(int32_t g, const uint32_t* components, int32_t level, Fixed11 originX, Fixed11 boxLeft,
                            Fixed11 boxRight)
{
    // components: n, the first component's caret flag, then per inner
    // position its word and the caret flag of the component after it.
    const uint32_t n = components[0];
    int32_t stops = 0;
    for (uint32_t j = 0; j <= n; ++j)
        stops += components[2 * j + 1] == 1 ? 1 : 0;
    Fixed11* carets = nullptr;
    int32_t caretCount = 0;
    // One stop takes the whole box, so inner carets are needed only from two on, one fewer than
    // there are stops.
    if (stops >= 2) {
        const int32_t wanted = stops - 1;
        auto* values = static_cast<int32_t*>(m_host->allocate(m_host, sizeof(int32_t) * size_t(wanted)));
        carets = values ? static_cast<Fixed11*>(m_host->allocate(m_host, sizeof(Fixed11) * size_t(wanted))) : nullptr;
        if (!values) {
            setLayoutError(m_error, kCaretValuesNoMemory);
        } else if (!carets) {
            setLayoutError(m_error, kCaretPositionsNoMemory);
        } else {
            fontengine::FontFace* face = m_buffer.face(g);
            uint32_t faceError = 0;
            const int32_t got = opentype::ligatureCarets(&faceError, face, m_buffer.code(g), values, wanted);
            const GlyphFormat& f = m_buffer.format(g);
            const Fixed11 trailing = m_buffer.entry(g).trailingExtent;
            if (faceError) {
                // caretCount stays 0 here, as it does after a failed allocation, and the loop
                // below then gives the first stop the whole box.
                setLayoutError(m_error, faceError);
            } else if (got == wanted) {
                // The face's values are in font units, so they are scaled to the glyph's size and
                // then moved to its origin.
                for (int32_t i = 0; i < wanted; ++i)
                    carets[i] = scaleFontUnits(values[i], m_buffer.size(g), fontengine::FontFace::unitsPerEm(face)) +
                                originX;
                caretCount = wanted;
            } else {
                // Splits leading plus trailing extent evenly: 900 with three stops gives carets at
                // 300 and 600 from the left. Justification is not part of this width, so it widens
                // the last stop.
                for (int32_t i = 1; i <= wanted; ++i)
                    carets[i - 1] = originX - f.leadingExtent +
                                    fixedMulDiv(f.leadingExtent + trailing, i * kFixed11One, stops * kFixed11One);
                caretCount = wanted;
            }
        }
        if (values)
            m_host->free(m_host, values);
    }
    Fixed11 cur = boxLeft;
    int32_t taken = 0;
    for (uint32_t j = 1; j <= n; ++j) {
        const uint32_t word = components[2 * j];
        // A component without a caret flag adds no box, so its atom normally has no width and goes
        // to the queue.
        if (components[2 * j - 1] != 1) {
            atomBoundaryAt(word);
        } else {
            // The carets run out when the last component has no flag. With flags 1, 1, 0 there is
            // one caret for the first stop, and the second reaches to the right edge of the box.
            const Fixed11 e = taken < caretCount ? carets[taken++] : boxRight;
            extend(cur, e, level);
            atomBoundaryAt(word);
            boundary(kBoundaryLigatureCaret);
            cur = e;
        }
        startAtomAt(word);
    }
    if (components[2 * n + 1] == 1)
        extend(cur, boxRight, level);
    if (carets)
        m_host->free(m_host, carets);
}

// Widens the open atom to cover one more box, or starts it with that box. Boxes without width are
// ignored, so they can neither open an atom nor move its edges.
void LineWalk::extend(Fixed11 l, Fixed11 r, int32_t level)
{
    if (l == r)
        return;
    m_level = level;
    if (m_started) {
        m_left = l < m_left ? l : m_left;
        m_right = r > m_right ? r : m_right;
    } else {
        m_left = l;
        m_right = r;
        m_started = true;
    }
}

// Closes the open atom at a text position. An atom with a width becomes the pending one, held
// until the next neighbour fixes its right edge; one without joins the queue.
void LineWalk::atomBoundaryAt(uint32_t word0)
{
    // Computed from the atom's own box, before the shared edge below moves its left side.
    m_center = halfOf(m_left, m_right);
    m_endOffset = offsetOf(word0);
    m_endWord = wordBitOf(word0);
    if (m_started && m_left != m_right) {
        Fixed11 b = m_left;
        if (m_pendingPresent) {
            // A pending right edge of 500 and a new left of 520 meet at 510. A new box from 520 to
            // 900 becomes 510 to 900 but keeps its center at 710.
            b = halfOf(b, m_pending.right);
            m_pending.right = b;
            emitPending();
        }
        // Flushed after the earlier atom and before the new one is reported, so the zero-width
        // atoms keep their place between the two.
        flushQueue(b);
        m_pending = GlyphAtom{b, m_center, m_right, m_startOffset, m_endOffset, m_startWord, m_endWord, m_level};
        m_pendingPresent = true;
    } else {
        auto* node = static_cast<QueuedAtom*>(m_host->allocate(m_host, sizeof(QueuedAtom)));
        if (!node) {
            // Only this atom is lost; the walk goes on with the error recorded.
            setLayoutError(m_error, kEmptyAtomNoMemory);
        } else {
            *node = QueuedAtom{m_queue, m_startOffset, m_endOffset, m_startWord, m_endWord, m_level};
            m_queue = node;
        }
    }
    m_started = false;
}

void LineWalk::flushQueue(Fixed11 x)
{
    // Reverse the newest-first list, then report oldest first.
    QueuedAtom* oldest = nullptr;
    while (m_queue) {
        QueuedAtom* next = m_queue->next;
        m_queue->next = oldest;
        oldest = m_queue;
        m_queue = next;
    }
    while (oldest) {
        QueuedAtom* next = oldest->next;
        emit(GlyphAtom{x, x, x, oldest->startOffset, oldest->endOffset, oldest->startWord, oldest->endWord,
                       oldest->level});
        // next was read beforehand, since the node is gone after this.
        m_host->free(m_host, oldest);
        oldest = next;
    }
}

// Frees nodes without reporting them. run normally leaves the queue empty, so this covers a walk
// destroyed before its queue was flushed.
void LineWalk::releaseQueue()
{
    while (m_queue) {
        QueuedAtom* next = m_queue->next;
        m_host->free(m_host, m_queue);
        m_queue = next;
    }
}

} // namespace

// Checks the range and runs one walk over it. An error already on the buffer makes this do
// nothing, and one met during the walk stays in m_error while the remaining calls still reach the
// sink, so callers have to look at the error afterwards.
void GlyphBuffer::walkLine(int32_t lineStart, int32_t contentEnd, int32_t lineEnd, GlyphCommandSink* sink)
{
    if (m_error)
        return;
    if (!sink || lineStart < 0 || lineStart > contentEnd || contentEnd > lineEnd || lineEnd > m_count) {
        setError(kWalkArguments);
        return;
    }
    LineWalk walk(*this, sink, &m_error);
    walk.run(lineStart, contentEnd, lineEnd);
}

} // namespace textlayout
