#pragma once
// Writer-made movies with fonts and static texts for the glyph-run tests:
// a two-glyph font with layout data, texts built from runs, and the static
// text nodes the timeline placed.

#include "player/display/list/SObject.h"
#include "tools/qvx/QvxWriter.h"

#include <string>
#include <vector>

namespace coreplayer::test {

// Glyph 0 is 'A' (advance 600), glyph 1 'b' (advance 500), glyph 2 'C'
// (advance 400), each a filled square of the em; ascent 800, descent 200.
inline qvx::Font boxFont()
{
    qvx::Font font;
    font.name = "Boxes";
    font.layout = true;
    font.ascent = 800;
    font.descent = 200;
    const uint16_t codes[3] = { 'A', 'b', 'C' };
    const int16_t advances[3] = { 600, 500, 400 };
    for (int g = 0; g < 3; ++g) {
        qvx::Font::Glyph glyph;
        glyph.code = codes[g];
        glyph.advance = advances[g];
        glyph.outline.fills = { qvx::Rgba {} };
        glyph.outline.moveTo(0, -800).fill0(1).lineBy(advances[g], 0).lineBy(0, 1000).lineBy(-advances[g], 0).lineBy(0, -1000);
        font.glyphs.push_back(glyph);
    }
    return font;
}

inline qvx::Text::Run run(std::vector<std::pair<uint32_t, int32_t>> glyphs, std::optional<int16_t> y = {}, uint16_t height = 240,
                          uint16_t font = 1)
{
    qvx::Text::Run r;
    r.font = font;
    r.height = height;
    r.colour = qvx::Rgba { 0, 0, 200, 255 };
    r.x = 0;
    r.y = y;
    r.glyphs = std::move(glyphs);
    return r;
}

inline qvx::Text text(std::vector<qvx::Text::Run> runs)
{
    qvx::Text t;
    t.bounds = { 0, 4000, -400, 2000 };
    t.runs = std::move(runs);
    return t;
}

inline qvx::Placement placedAt(uint16_t depth, uint16_t id, int32_t tx = 0, int32_t ty = 0)
{
    qvx::Placement p;
    p.depth = depth;
    p.character = id;
    p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, tx, ty };
    return p;
}

// The child of 'parent' at 'depth'.
inline SObject* childAtDepth(SObject* parent, int32_t depth)
{
    for (SObject* c = parent ? parent->firstChild() : nullptr; c; c = c->nextSibling())
        if (c->depth() == depth)
            return c;
    return nullptr;
}

inline std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

} // namespace coreplayer::test
