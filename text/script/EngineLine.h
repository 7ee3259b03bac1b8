#pragma once
// The engine line of a TextLine: the composed line's glyph command list,
// recorded once when the line is set up (so later changes of the block's
// paragraph never reach a line), and a walk over it in display order that
// places every glyph, inline graphic and nested (rotated) run in the
// line's coordinates.
//
// Positions are engine units (1/2048 pixel), y growing downward. A nested
// run turns its content by its rotation code about its own origin; the
// walk keeps the enclosing origin and rotation and restores them at the
// run's end. Offsets turn as addRotatedOffset turns them.

#include "text/engine/layout/output/GlyphCommandList.h"
#include "text/script/Paragraph.h"
#include "text/script/host/ResultCodes.h"

#include <cstdint>

namespace fontengine {
class FontFace;
}

namespace coreplayer::textengine {

// A word of an entry's client data (ClientWord, Paragraph.h).
uint32_t clientWord(const uint8_t* clientData, ClientWord which);

struct EngineGlyph {
    fontengine::FontFace* face = nullptr;
    uint32_t glyphId = 0;
    int32_t size = 0;            // engine units
    const uint8_t* clientData = nullptr;
    EnginePoint position {0, 0};   // line coordinates
    int32_t rotation = 0;        // the glyph's own rotation combined with its run's
};

class EngineLineVisitor {
public:
    virtual ~EngineLineVisitor() = default;
    virtual void glyph(const EngineGlyph&) { }
    // An inline graphic at 'textIndex' (-1 when the entry does not say).
    virtual void graphic(int32_t textIndex, EnginePoint position, int32_t rotation) { (void)textIndex, (void)position, (void)rotation; }
    // A nested run: its origin, its ascent (up) and descent (down,
    // negative), and the rotation its content is turned by.
    virtual void runBegin(EnginePoint origin, int32_t ascent, int32_t descent, int32_t rotation)
    {
        (void)origin, (void)ascent, (void)descent, (void)rotation;
    }
    virtual void runEnd() { }
    // An atom of the line itself (not of a nested run), in walk order.
    virtual void cluster(const textlayout::GlyphAtom&) { }
};

// Owns a recorded line; empty for a line with no entries.
class EngineLine {
public:
    EngineLine() = default;
    ~EngineLine() { reset(); }
    EngineLine(const EngineLine&) = delete;
    EngineLine& operator=(const EngineLine&) = delete;

    // Records [start, lineEnd) of 'paragraph' (contentEnd: where trailing
    // hanging glyphs begin); 'ascent' and 'descent' are the line's.
    void record(textlayout::GlyphBuffer* paragraph, int32_t start, int32_t contentEnd, int32_t lineEnd,
                int32_t ascent, int32_t descent);
    void reset();
    bool empty() const { return m_list == nullptr; }

    // Walks the line turned by 'lineRotation' (the line's rotation code).
    void walk(int32_t lineRotation, EngineLineVisitor& visitor) const;

private:
    textlayout::GlyphCommandList* m_list = nullptr;
    textlayout::LayoutHost* m_host = nullptr;   // what the list was made from
};

} // namespace coreplayer::textengine
