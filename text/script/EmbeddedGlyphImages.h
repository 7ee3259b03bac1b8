#pragma once
// The glyphs of a movie's embedded (compact) fonts on a text line through
// the glyph cache: each run's glyphs as the compact face's own coverage
// bitmaps (text::CompactGlyphImages), in one glyph-image colour source of
// the node over the line's ink. Taken for a run whose effective pixel size
// (its size times the largest factor of the node's matrix) is at most
// kMaxPixelSize, unless its rendering mode is "normal" (outlines on a
// software target); larger runs are drawn as outlines.

#include "render/raster/primitives/SRect.h"

#include "text/compact/CompactGlyphImages.h"

#include <cstdint>
#include <vector>

namespace render { class RColor; struct MATRIX; }

namespace coreplayer {

struct LineGlyphRun;
struct NodeDrawRequest;
struct NodeEdges;

namespace textengine {

class EmbeddedGlyphImages {
public:
    static constexpr double kMaxPixelSize = 100;

    // 'ink': the line's ink on the target in whole device pixels; 'owner'
    // keys the node's glyph-image source.
    EmbeddedGlyphImages(const NodeDrawRequest& request, NodeEdges& out, const render::SRECT& ink, const void* owner);

    // The run's size in device pixels under the node's matrix (twips to
    // device sub-samples) at the display's anti-alias factor.
    static double effectivePixelSize(const LineGlyphRun& run, const render::MATRIX& node, int32_t antialias);
    // Whether the run goes through the glyph cache rather than outlines.
    bool takes(const LineGlyphRun& run) const;
    // Draws the run's glyphs; false when the cache cannot (no source, no
    // face), and the caller draws outlines.
    bool draw(const LineGlyphRun& run);

    int32_t runs() const { return m_runs; }

private:
    const NodeDrawRequest& m_request;
    NodeEdges& m_out;
    render::SRECT m_ink;
    const void* m_owner;
    int32_t m_antialias;
    text::CompactGlyphImages* m_images = nullptr;
    render::RColor* m_source = nullptr;
    std::vector<text::BitmapGlyph> m_glyphs;
    int32_t m_runs = 0;
};

} // namespace textengine
} // namespace coreplayer
