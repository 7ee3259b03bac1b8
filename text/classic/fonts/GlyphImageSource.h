#pragma once
// The glyph-image colour source (kind 4) of a node's drawing pass: at the
// head of the node's colour list, filling a device rectangle added to the
// node's edges, its glyph images asked of the glyph raster context.

#include "render/raster/primitives/SRect.h"

namespace render { class GlyphRasterContext; class RColor; }

namespace coreplayer {
struct NodeEdges;
}

namespace coreplayer::text {

struct GlyphSourceRequest {
    render::GlyphRasterContext* context = nullptr;
    const void* owner = nullptr;   // what the run's glyphs belong to
    render::SRECT deviceBounds;            // device sub-samples
    int32_t antialias = 1;
    bool version9Rules = true;
};

// The rectangle grown outwards to multiples of 4 (minimums down, maximums up).
render::SRECT roundOutToFour(const render::SRECT& r);

// A new source over the request's rectangle; null without memory.
render::RColor* addGlyphImageSource(NodeEdges& node, const GlyphSourceRequest& request);
// The node's glyph-image source of that owner, or null.
render::RColor* findGlyphImageSource(NodeEdges& node, const void* owner);

} // namespace coreplayer::text
