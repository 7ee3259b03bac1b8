#pragma once
// What shows a TextLine on the software rasteriser: the glyphs of the
// line's engine line, walked in display order with nested runs turned.
// Glyphs of a movie's embedded fonts are glyph shapes (EmbeddedGlyphs.h);
// the others are the outlines of the glyph scaler in a 1024-unit em scaled
// to each glyph's size, slanted by 0.2 for a face with
// synthetic italic and turned by the glyph's rotation code (the walk
// places glyphs with y up; the node's units have y down). Consecutive
// glyphs of one face, size, colour and rotation share one colour source
// (the colour word through the node's colour transform); a clip layer
// fills every glyph with one clip-kind source. The edges are the drawer's
// cache of the node: built once per state, dropped when the node's cache
// is freed (a line set up again marks its node changed).
//
// A line whose ink bounds are empty, or whose glyphs have no outlines (a
// line of spaces), draws nothing. Faces are read under the text engine
// lock.

#include "player/display/draw/RenderNode.h"

#include <cstdint>

namespace coreplayer {

class TextLineObject;

class TextLineRenderNode final : public RenderNode {
public:
    explicit TextLineRenderNode(TextLineObject& line) : m_line(line) { }

    void draw(const NodeDrawRequest& request, NodeEdges& out) override;

    // The player's lookup of text line nodes' render nodes (their display
    // objects' own), installed by line creation.
    static RenderNodeLookup& lookup();
    // Glyph runs drawn by the last draw, for the tests and the benchmark.
    int32_t lastRunCount() const { return m_lastRuns; }

private:
    TextLineObject& m_line;
    int32_t m_lastRuns = 0;
};

} // namespace coreplayer
