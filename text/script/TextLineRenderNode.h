#pragma once
// What shows a TextLine on the software rasteriser. The walk of the line's
// engine line (display order, nested runs turned) gives runs of one face,
// size, colour and rotation, and each run goes one of three ways:
// - runs of a movie's embedded fonts up to 100 pixels (effective) go
//   through the glyph cache as the compact face's coverage bitmaps
//   (EmbeddedGlyphImages.h), unless their rendering mode is "normal";
//   larger ones, and those of a clip layer or a mask, become glyph shapes
//   in twips (EmbeddedGlyphs.h), the same edges as a shape of those points;
// - device-font runs (faces of installed fonts) are drawn by the platform
//   drawing context (FreeType) into the node's cached pixel store, kept in
//   the player's bitmap cache as a text bitmap and replaced when its size
//   changes; the store, the ink bounds through the node's matrix grown by a
//   pixel and cut to the target, becomes one rectangle of the node's edges
//   filled with its pixels through the node's colour transform, which gives
//   the pixels drawing straight into the target would;
// - the device runs of a clip layer or a mask (which cover with their
//   edges) become the outlines of the glyph scaler in a 1024-unit em scaled
//   to each glyph's size, slanted by 0.2 for a face with synthetic italic
//   and turned by the glyph's rotation code, one colour source per run.
// The edges are the drawer's cache of the node: built once per state,
// dropped when the node's cache is freed (a line set up again marks its
// node changed). The outlines the last two ways ask for are the node's
// own cache (LineOutlineCache.h), kept across draws and states until the
// line is set up again, so a line drawn again (moved, scaled, its edges
// freed) decodes no glyph twice.
//
// A line whose ink bounds are empty, or whose glyphs have no outlines (a
// line of spaces), draws nothing. Faces are read under the text engine
// lock.

#include "text/script/LineGlyphStore.h"
#include "text/script/LineOutlineCache.h"

#include <cstdint>

namespace coreplayer {

struct NodeDrawRequest;
struct NodeEdges;
class TextLineObject;

class TextLineRenderNode final {
public:
    explicit TextLineRenderNode(TextLineObject& line);
    ~TextLineRenderNode();

    // The line's edges and colour sources under the request's state into
    // 'out' (kept by the drawer until the node's cache is freed).
    void draw(const NodeDrawRequest& request, NodeEdges& out);

    // The text line kind's record for the process (NodeKinds.h): a node of
    // the kind draws through its line's render node and, made by script,
    // gets the text lines' character id. Line creation installs it, once.
    static void installKind();
    // Glyph runs drawn by the last draw, for the tests and the benchmark.
    int32_t lastRunCount() const { return m_lastRuns; }
    // Of those, the runs drawn through the platform drawing context, and
    // the embedded runs drawn as the glyph cache's images.
    int32_t lastDeviceRunCount() const { return m_lastDeviceRuns; }
    int32_t lastGlyphImageRunCount() const { return m_lastGlyphImageRuns; }

    // The node's bytes: 204, the cached pixels (width x height x 4), and
    // once the store has been shown 248 for its bitmap view, 84 for the
    // fill's colour source and 192 for its edges, and 4 a word of the
    // outlines kept.
    static constexpr uint32_t kNodeBytes = 204, kBitmapCoreBytes = 248, kColorSourceBytes = 84, kEdgeBufferBytes = 192;
    uint32_t memorySize() const;
    const LineGlyphStore& cachedStore() const { return m_store; }
    const LineOutlineCache& outlineCache() const { return m_outlines; }

private:
    TextLineObject& m_line;
    LineGlyphStore m_store;
    LineOutlineCache m_outlines;
    uint32_t m_outlineSetup = 0;   // the line's set-up count the outlines belong to
    int32_t m_lastRuns = 0;
    int32_t m_lastDeviceRuns = 0;
    int32_t m_lastGlyphImageRuns = 0;
};

} // namespace coreplayer
