#pragma once
// The glyphs of a movie's embedded (compact) fonts on a text line: each
// glyph's outline from the glyph scaler at its run's size (slanted for a
// face with synthetic italic), turned by its rotation code, made into the
// records of a glyph shape and drawn by the shape edge builder at the
// glyph's place in twips (x / 2048 * 20 + 0.5, -y / 2048 * 20 + 0.5)
// through the node's matrix: the same edges as a shape of those points.

#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstdint>
#include <vector>

namespace fontengine { class FontFace; }

namespace render { class RColor; }

namespace coreplayer {

struct NodeDrawRequest;
struct NodeEdges;

namespace textengine {

struct EngineGlyph;

// Whether the face is a movie's embedded font (drawn here) rather than an
// installed or the built-in one.
bool isEmbeddedFace(const fontengine::FontFace* face);

class EmbeddedGlyphs {
public:
    EmbeddedGlyphs(const NodeDrawRequest& request, NodeEdges& out) : m_request(request), m_out(out) { }

    // The scaler's matrix for the glyph: its size in 16.16 pixels per em,
    // y downwards, leaning right for a face with synthetic italic.
    static fontengine::ScalerMatrix matrixOf(const EngineGlyph& glyph);
    // Makes the glyph's shape records from its outline words under
    // matrixOf; false when the glyph has no outline (a space) or the
    // records cannot be made.
    bool shape(const EngineGlyph& glyph, const uint32_t* words, uint32_t count);
    // Adds the edges of the shape just made, filled by 'source', to the
    // node's; false when the records do not read back.
    bool draw(const EngineGlyph& glyph, render::RColor* source);

private:
    const NodeDrawRequest& m_request;
    NodeEdges& m_out;
    std::vector<uint8_t> m_records;
};

} // namespace textengine
} // namespace coreplayer
