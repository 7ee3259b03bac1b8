// The glyph command list: recording a line walk, replaying it, freeing it.
//
// The recorder and the replayer keep the same decoder state and change it
// through the same function, so a list always replays the calls it
// recorded. An operation is appended whole or not at all: room for the
// opcode, all its arguments and the closing End is made first, and the
// recorder's state changes only once the operation is in the list. A lost
// operation (its allocation failed) therefore never shifts the arguments of
// the ones after it, and the list always ends with End.
#include "text/engine/layout/output/GlyphCommandList.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace textlayout {

namespace {

// The values a glyph or atom operation leaves out of its own arguments. The initial atom has
// startWord 1, so a first atom that starts at a word boundary, ends inside a word and has level 0
// needs no AtomBits.
struct DecoderState {
    fontengine::FontFace* face = nullptr;
    Fixed11 size = 0;
    Fixed11 y = 0;
    int32_t rotation = 0;
    const uint8_t* clientData = nullptr;
    GlyphAtom atom{0, 0, 0, 0, 0, 1, 0, 0};
};

// The sum is taken in 64 bits so that two large edges cannot overflow. The result truncates toward
// zero: -3 and 0 give -1.
Fixed11 halfOf(Fixed11 a, Fixed11 b) { return Fixed11((int64_t(a) + int64_t(b)) / 2); }

// What a state opcode (1 to 11) or an atom (15) does to the state.
void applyToState(DecoderState& s, uint8_t op, const intptr_t* a)
{
    // Opcodes that carry no state reach the default and change nothing, so append can pass
    // whatever it has just written through here.
    switch (GlyphCommand(op)) {
    case GlyphCommand::Face: s.face = reinterpret_cast<fontengine::FontFace*>(a[0]); break;
    case GlyphCommand::Size: s.size = Fixed11(a[0]); break;
    case GlyphCommand::Y: s.y = Fixed11(a[0]); break;
    case GlyphCommand::Rotation: s.rotation = int32_t(a[0]); break;
    case GlyphCommand::ClientData: s.clientData = reinterpret_cast<const uint8_t*>(a[0]); break;
    case GlyphCommand::AtomLeft: s.atom.left = Fixed11(a[0]); break;
    case GlyphCommand::AtomCenter: s.atom.center = Fixed11(a[0]); break;
    // The center is derived from the left edge as it stands now, so a changed left edge has to be
    // applied before the right one.
    case GlyphCommand::AtomRight:
        s.atom.right = Fixed11(a[0]);
        s.atom.center = halfOf(s.atom.right, s.atom.left);
        break;
    case GlyphCommand::AtomStart: s.atom.startOffset = uint32_t(a[0]); break;
    case GlyphCommand::AtomEnd: s.atom.endOffset = uint32_t(a[0]); break;
    // Unpacks what Recorder::atom packs: 0x010002 means startWord 1, endWord 0, level 2.
    case GlyphCommand::AtomBits:
        s.atom.level = int32_t(a[0] & 0xFF);
        s.atom.endWord = uint32_t(a[0] >> 8 & 0xFF);
        s.atom.startWord = uint32_t(a[0] >> 16 & 0xFF);
        break;
    // Predicts the next atom as starting where this one ended and covering one offset. After an
    // atom over offsets 4 to 5 the state holds 5 to 6, so a run of one-offset atoms in rising text
    // order records no offsets. Where offsets run down, AtomEnd is recorded as well.
    case GlyphCommand::Atom:
        s.atom.left = s.atom.right;
        s.atom.startOffset = s.atom.endOffset;
        s.atom.endOffset = s.atom.endOffset + 1;
        s.atom.startWord = s.atom.endWord;
        break;
    default: break;
    }
}

// A sink that turns the calls of a walk into opcodes. It appends a state opcode only where a value
// differs from m_state, then the operation itself, which relies on that state.
class Recorder {
public:
    Recorder(GlyphCommandList* list, LayoutHost* host, int32_t glyphCount)
        : m_list(list), m_host(host), m_glyphCount(glyphCount)
    {
        // The callbacks find the recorder through this pointer, so the object must stay where it
        // was constructed while its sink is in use.
        m_sink.user = this;
        m_sink.glyph = [](GlyphCommandSink* s, fontengine::FontFace* face, uint32_t id, Fixed11 size,
                          const uint8_t* clientData, Fixed11 x, Fixed11 y, int32_t rotation) {
            self(s)->glyph(face, id, size, clientData, x, y, rotation);
        };
        m_sink.inlineBox = [](GlyphCommandSink* s, uint32_t code, const uint8_t* clientData, Fixed11 x, Fixed11 y,
                              int32_t rotation) {
            Recorder* r = self(s);
            r->common(y, rotation, clientData);
            // x goes first and the code second; replay reads them back by these positions.
            r->append(GlyphCommand::InlineBox, {x, intptr_t(code)});
        };
        m_sink.nestedBegin = [](GlyphCommandSink* s, int32_t first, Fixed11 x, Fixed11 y, int32_t rotation,
                                int32_t extentA, int32_t extentB) {
            Recorder* r = self(s);
            // A nested group's callback carries no client data, so null is passed and that part of
            // the state stays as it was.
            r->common(y, rotation, nullptr);
            // The order is x, the two extents, then first, although the callback receives first at
            // the front. replay undoes this by index.
            r->append(GlyphCommand::NestedBegin, {x, extentA, extentB, first});
        };
        m_sink.nestedEnd = [](GlyphCommandSink* s) { self(s)->append(GlyphCommand::NestedEnd, {}); };
        m_sink.boundary = [](GlyphCommandSink* s, int32_t flag) {
            self(s)->append(flag == kBoundaryLigatureCaret ? GlyphCommand::CaretBoundary : GlyphCommand::Boundary, {});
        };
        m_sink.atom = [](GlyphCommandSink* s, const GlyphAtom& atom) { self(s)->atom(atom); };
    }

    GlyphCommandSink* sink() { return &m_sink; }
    uint32_t error() const { return m_error; }

    // Closes the list. Room for End was made with every append; a list
    // that never got an opcode array gets one here.
    void finish()
    {
        // A walk that reported nothing leaves no array yet. If this allocation fails too, opcodes
        // stays null, which replay and destroy both accept.
        if (!m_list->opcodes && !reserve(0))
            return;
        m_list->opcodes[m_list->opcodeCount++] = uint8_t(GlyphCommand::End);
    }

private:
    static Recorder* self(GlyphCommandSink* s) { return static_cast<Recorder*>(s->user); }

    void glyph(fontengine::FontFace* face, uint32_t id, Fixed11 size, const uint8_t* clientData, Fixed11 x, Fixed11 y,
               int32_t rotation)
    {
        // State changes have to precede the glyph opcode, because replay hands the glyph the state
        // reached at that point.
        if (face != m_state.face)
            append(GlyphCommand::Face, {reinterpret_cast<intptr_t>(face)});
        if (size != m_state.size)
            append(GlyphCommand::Size, {size});
        common(y, rotation, clientData);
        // The id is folded into the opcode byte: id 36 becomes opcode 55, and id 236 becomes 255,
        // the largest a byte holds. From 237 on the id needs an argument of its own.
        if (id < kShortGlyphIdLimit)
            append(GlyphCommand(uint8_t(GlyphCommand::FirstShortGlyph) + id), {x});
        else
            append(GlyphCommand::LongGlyph, {intptr_t(id), x});
    }

    // Brings y, rotation and client data up to date, the part of the state shared by glyphs,
    // inline boxes and nested groups.
    void common(Fixed11 y, int32_t rotation, const uint8_t* clientData)
    {
        if (y != m_state.y)
            append(GlyphCommand::Y, {y});
        if (rotation != m_state.rotation)
            append(GlyphCommand::Rotation, {rotation});
        // Compared by content, not by address, so equal data at another address makes no second
        // copy. The state's pointer is the list's own copy and therefore stays readable for later
        // comparisons.
        if (!clientData || (m_state.clientData && std::memcmp(m_state.clientData, clientData, kClientDataSize) == 0))
            return;
        auto* copy = static_cast<uint8_t*>(m_host->allocate(m_host, kClientDataSize));
        if (!copy) {
            setLayoutError(&m_error, kClientCopyNoMemory);
            return;
        }
        std::memcpy(copy, clientData, kClientDataSize);
        // The list owns the copy only once the opcode is in it, since destroy finds copies through
        // their opcodes. After a failed append the copy has to be freed here.
        if (!append(GlyphCommand::ClientData, {reinterpret_cast<intptr_t>(copy)}))
            m_host->free(m_host, copy);
    }

    // Records only the fields that differ from the predicted atom, then the atom itself. In a run
    // with shared edges and one offset per atom this is often just AtomRight and Atom.
    void atom(const GlyphAtom& a)
    {
        // A reference, not a copy: the comparisons below must see what the appends above them have
        // already changed.
        const GlyphAtom& p = m_state.atom;
        if (a.left != p.left)
            append(GlyphCommand::AtomLeft, {a.left});
        if (a.right != p.right)
            append(GlyphCommand::AtomRight, {a.right});
        // Tested last of the three, because AtomRight has just set a center. With left 0 and right
        // 100 it is already 50 and nothing is recorded; a center of 52 needs AtomCenter.
        if (a.center != p.center)
            append(GlyphCommand::AtomCenter, {a.center});
        if (a.startOffset != p.startOffset)
            append(GlyphCommand::AtomStart, {intptr_t(a.startOffset)});
        if (a.endOffset != p.endOffset)
            append(GlyphCommand::AtomEnd, {intptr_t(a.endOffset)});
        // The three values share one argument, so a change in one of them records all three.
        if (a.startWord != p.startWord || a.endWord != p.endWord || a.level != p.level)
            append(GlyphCommand::AtomBits,
                   {intptr_t(a.startWord & 0xFF) << 16 | intptr_t(a.endWord & 0xFF) << 8 | intptr_t(a.level & 0xFF)});
        append(GlyphCommand::Atom, {});
    }

    // Room for one more opcode with its arguments and the closing End.
    bool reserve(int32_t arguments)
    {
        GlyphCommandList& l = *m_list;
        // The 2 stands for the new opcode and the End that finish writes without a further check.
        if (l.opcodeCount + 2 > l.opcodeCapacity) {
            // First a guess from the line's glyph count, then half again.
            const int32_t guess = (16 * m_glyphCount - 16) / 10 + 8;
            // Growth is at least 6 entries. For a line of 10 glyphs the guess is 144 / 10 + 8 =
            // 22, which beats the 6 of an empty list; a list of 21 opcodes later grows to 31.
            int32_t capacity = l.opcodeCount + (l.opcodeCount / 2 > 6 ? l.opcodeCount / 2 : 6);
            capacity = guess > capacity ? guess : capacity;
            // The result is held apart from the list's pointer, so on failure the list keeps its
            // old array and capacity and can still be closed and freed.
            void* grown = m_host->reallocate(m_host, l.opcodes, size_t(capacity));
            if (!grown) {
                setLayoutError(&m_error, kCommandOpcodesNoMemory);
                return false;
            }
            l.opcodes = static_cast<uint8_t*>(grown);
            l.opcodeCapacity = capacity;
        }
        if (l.argumentCount + arguments > l.argumentCapacity) {
            // The minimum growth of 6 covers the largest request, the 4 arguments of NestedBegin.
            const int32_t capacity = l.argumentCount + (l.argumentCount / 2 > 6 ? l.argumentCount / 2 : 6);
            void* grown = m_host->reallocate(m_host, l.arguments, sizeof(intptr_t) * size_t(capacity));
            if (!grown) {
                setLayoutError(&m_error, kCommandArgumentsNoMemory);
                return false;
            }
            l.arguments = static_cast<intptr_t*>(grown);
            l.argumentCapacity = capacity;
        }
        return true;
    }

    bool append(GlyphCommand op, std::initializer_list<intptr_t> arguments)
    {
        // Everything that can fail happens here, before a count or the state is touched.
        if (!reserve(int32_t(arguments.size())))
            return false;
        GlyphCommandList& l = *m_list;
        l.opcodes[l.opcodeCount++] = uint8_t(op);
        // Taken after reserve, which may have moved the array.
        intptr_t* at = l.arguments + l.argumentCount;
        for (intptr_t a : arguments)
            l.arguments[l.argumentCount++] = a;
        applyToState(m_state, uint8_t(op), at);
        return true;
    }

    GlyphCommandList* m_list;
    LayoutHost* m_host;
    int32_t m_glyphCount;
    uint32_t m_error = 0;
    DecoderState m_state;
    GlyphCommandSink m_sink;
};

} // namespace

// Returns a list the caller has to release with destroy, or null for an earlier error, a bad range
// or a failed allocation of the list itself. If memory runs out while recording, the list is still
// returned but lacks operations, and the buffer's error tells so.
GlyphCommandList* GlyphBuffer::buildCommandList(int32_t lineStart, int32_t contentEnd, int32_t lineEnd,
                                                const Fixed11* baselineTable)
{
    if (m_error)
        return nullptr;
    if (lineStart < 0 || lineStart > contentEnd || contentEnd > lineEnd || lineEnd > m_count) {
        setError(kWalkArguments);
        return nullptr;
    }
    void* block = m_host->allocate(m_host, sizeof(GlyphCommandList));
    if (!block) {
        setError(kCommandListNoMemory);
        return nullptr;
    }
    auto* list = new (block) GlyphCommandList;
    // These extents are only stored in the list; replay does not report them to the sink.
    list->extentA = baselineTable ? baselineTable[6] : 0;
    list->extentB = baselineTable ? baselineTable[7] : 0;
    Recorder recorder(list, m_host, lineEnd - lineStart);
    walkLine(lineStart, contentEnd, lineEnd, recorder.sink());
    recorder.finish();
    // The recorder collects its errors apart from the buffer, so they have to be carried over
    // here; the walk reports its own straight to the buffer.
    if (recorder.error())
        setError(recorder.error());
    return list;
}

// Decodes with two cursors, i over the opcodes and a over the arguments. Opcodes 1, 2, 55, 55, 0
// with arguments face, size, 0, 300 give glyph 36 at x 0 and again at x 300. Client data handed to
// the sink points into the list's copies and is valid until destroy.
void GlyphCommandList::replay(const GlyphCommandList* list, GlyphCommandSink* sink)
{
    if (!list || !list->opcodes || !sink)
        return;
    // Has to start equal to the recorder's state, since values that matched the defaults were
    // never recorded.
    DecoderState s;
    int32_t a = 0;
    for (int32_t i = 0; i < list->opcodeCount; ++i) {
        const uint8_t op = list->opcodes[i];
        if (op == uint8_t(GlyphCommand::End))
            return;
        const int32_t n = glyphCommandArguments(op);
        // Stops before reading past the argument array if the counts do not fit together.
        if (a + n > list->argumentCount)
            return;
        const intptr_t* args = list->arguments + a;
        // Advanced before the dispatch, so an operation whose callback is null still uses up its
        // arguments.
        a += n;
        switch (GlyphCommand(op)) {
        case GlyphCommand::InlineBox:
            if (sink->inlineBox)
                sink->inlineBox(sink, uint32_t(args[1]), s.clientData, Fixed11(args[0]), s.y, s.rotation);
            break;
        case GlyphCommand::NestedBegin:
            if (sink->nestedBegin)
                sink->nestedBegin(sink, int32_t(args[3]), Fixed11(args[0]), s.y, s.rotation, int32_t(args[1]),
                                  int32_t(args[2]));
            break;
        case GlyphCommand::NestedEnd:
            if (sink->nestedEnd)
                sink->nestedEnd(sink);
            break;
        case GlyphCommand::Atom:
            if (sink->atom)
                sink->atom(sink, s.atom);
            // Applied after the callback, because it overwrites the atom just reported with the
            // prediction for the next. It runs without an atom callback too, to keep the state in
            // step.
            applyToState(s, op, args);
            break;
        case GlyphCommand::Boundary:
        case GlyphCommand::CaretBoundary:
            if (sink->boundary)
                sink->boundary(sink, op == uint8_t(GlyphCommand::CaretBoundary) ? kBoundaryLigatureCaret
                                                                                 : kBoundaryAtom);
            break;
        case GlyphCommand::LongGlyph:
            if (sink->glyph)
                sink->glyph(sink, s.face, uint32_t(args[0]), s.size, s.clientData, Fixed11(args[1]), s.y, s.rotation);
            break;
        default:
            // The glyph ids fill the upper opcode range, so they are caught here by a comparison;
            // what remains below are the state opcodes.
            if (op >= uint8_t(GlyphCommand::FirstShortGlyph)) {
                if (sink->glyph)
                    sink->glyph(sink, s.face, uint32_t(op - uint8_t(GlyphCommand::FirstShortGlyph)), s.size,
                                s.clientData, Fixed11(args[0]), s.y, s.rotation);
            } else {
                applyToState(s, op, args);
            }
            break;
        }
    }
}

// The host has to be the one the list was built with, as the memory goes back through its free.
void GlyphCommandList::destroy(LayoutHost* host, GlyphCommandList* list)
{
    if (!list)
        return;
    // Client-data pointers are mixed in with the other arguments, so the opcodes must be decoded
    // again to find them, and this must happen before the arrays are freed.
    int32_t a = 0;
    for (int32_t i = 0; list->opcodes && i < list->opcodeCount; ++i) {
        const uint8_t op = list->opcodes[i];
        if (op == uint8_t(GlyphCommand::End))
            break;
        const int32_t n = glyphCommandArguments(op);
        if (a + n > list->argumentCount)
            break;
        if (op == uint8_t(GlyphCommand::ClientData))
            host->free(host, reinterpret_cast<void*>(list->arguments[a]));
        a += n;
    }
    if (list->opcodes)
        host->free(host, list->opcodes);
    if (list->arguments)
        host->free(host, list->arguments);
    // The list was built with placement new in host memory, so it is destroyed by hand and its
    // block freed last.
    list->~GlyphCommandList();
    host->free(host, list);
}

} // namespace textlayout
