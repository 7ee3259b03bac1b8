// Recording a composed line and walking it with nested runs placed.

#include "text/script/EngineLine.h"

#include <cstring>
#include <vector>

namespace coreplayer::textengine {

using textlayout::Fixed11;
using textlayout::GlyphAtom;
using textlayout::GlyphCommandList;
using textlayout::GlyphCommandSink;

// The word is copied with memcpy because a byte pointer carries no promise of alignment. Word n
// occupies bytes 4n to 4n+3, so index 2 reads bytes 8 to 11. Null client data reads as 0.
uint32_t clientWord(const uint8_t* clientData, ClientWord which)
{
    uint32_t word = 0;
    if (clientData)
        std::memcpy(&word, clientData + size_t(which) * sizeof word, sizeof word);
    return word;
}

void EngineLine::record(textlayout::GlyphBuffer* paragraph, int32_t start, int32_t contentEnd, int32_t lineEnd,
                        int32_t ascent, int32_t descent)
{
    // Emptying comes before the checks, so a null paragraph or an empty range leaves the line
    // empty instead of keeping its previous list.
    reset();
    if (!paragraph || lineEnd <= start)
        return;
    // Slots 6 and 7 carry the line's ascent and descent; the other baseline words go in as 0.
    Fixed11 table[textlayout::kGroupBaselineWords] = {};
    table[6] = ascent;
    table[7] = descent;
    m_list = paragraph->buildCommandList(start, contentEnd, lineEnd, table);
    // The host is kept only together with a list, because destroying the list later needs both.
    m_host = m_list ? paragraph->host() : nullptr;
}

void EngineLine::reset()
{
    // The list goes back to the record it was made from.
    if (m_list)
        GlyphCommandList::destroy(m_host, m_list);
    // Clearing both pointers makes a repeated reset do nothing, which the destructor relies on
    // after an explicit reset.
    m_list = nullptr;
    m_host = nullptr;
}

namespace {

// The placement of the run being walked.
struct Frame {
    EnginePoint origin {0, 0};
    int32_t rotation = 0;   // what offsets are turned by
};

// The state of one walk. The sink's user pointer leads back to this object, so it must stay at one
// address while the list is replayed.
struct Walker {
    GlyphCommandSink sink;
    EngineLineVisitor* visitor = nullptr;
    Frame current;
    std::vector<Frame> saved;

    EnginePoint place(Fixed11 x, Fixed11 y) const
    {
        return addRotatedOffset(current.origin.x, current.origin.y, current.rotation, x, y);
    }
    // An entry's rotation flag (0-3; 4, automatic and never resolved, as
    // 0) combined with the run's.
    int32_t combined(int32_t rotation) const { return (current.rotation + (rotation > 3 ? 0 : rotation)) & 3; }
};

Walker& walkerOf(GlyphCommandSink* sink) { return *static_cast<Walker*>(sink->user); }

void onGlyph(GlyphCommandSink* sink, fontengine::FontFace* face, uint32_t glyphId, Fixed11 size,
             const uint8_t* clientData, Fixed11 x, Fixed11 y, int32_t rotation)
{
    Walker& w = walkerOf(sink);
    EngineGlyph g;
    g.face = face;
    g.glyphId = glyphId;
    g.size = size;
    g.clientData = clientData;
    g.position = w.place(x, y);
    g.rotation = w.combined(rotation);
    w.visitor->glyph(g);
}

void onInlineBox(GlyphCommandSink* sink, uint32_t, const uint8_t* clientData, Fixed11 x, Fixed11 y, int32_t rotation)
{
    Walker& w = walkerOf(sink);
    // The stored word is one more than the index: 5 gives index 4, and 0, also the result for null
    // client data, gives -1.
    const int32_t index = int32_t(clientWord(clientData, kGraphicIndexWord)) - 1;
    w.visitor->graphic(index, w.place(x, y), w.combined(rotation));
}

void onNestedBegin(GlyphCommandSink* sink, int32_t, Fixed11 x, Fixed11 y, int32_t rotation, int32_t ascent,
                   int32_t descent)
{
    Walker& w = walkerOf(sink);
    Frame inner;
    // Origin and rotation are worked out in the enclosing frame, so both must be computed before
    // current is replaced. A run with code 2 inside one with code 3 gets (3 + 2) & 3 = 1.
    inner.origin = w.place(x, y);
    inner.rotation = w.combined(rotation);
    w.saved.push_back(w.current);
    w.current = inner;
    w.visitor->runBegin(inner.origin, ascent, descent, inner.rotation);
}

void onNestedEnd(GlyphCommandSink* sink)
{
    Walker& w = walkerOf(sink);
    // An end without a matching begin is dropped, so the visitor gets no runEnd that lacks a
    // runBegin.
    if (w.saved.empty())
        return;
    w.current = w.saved.back();
    w.saved.pop_back();
    w.visitor->runEnd();
}

void onAtom(GlyphCommandSink* sink, const GlyphAtom& atom)
{
    Walker& w = walkerOf(sink);
    if (w.saved.empty())
        w.visitor->cluster(atom);
}

} // namespace

void EngineLine::walk(int32_t lineRotation, EngineLineVisitor& visitor) const
{
    if (!m_list)
        return;
    Walker w;
    w.sink.glyph = &onGlyph;
    w.sink.inlineBox = &onInlineBox;
    w.sink.nestedBegin = &onNestedBegin;
    w.sink.nestedEnd = &onNestedEnd;
    w.sink.atom = &onAtom;
    w.sink.user = &w;
    w.visitor = &visitor;
    // The outermost frame has origin (0, 0) and the line's own code reduced to 0-3, so everything
    // placed later inherits the line's turn.
    w.current.rotation = lineRotation & 3;
    GlyphCommandList::replay(m_list, &w.sink);
}

} // namespace coreplayer::textengine
